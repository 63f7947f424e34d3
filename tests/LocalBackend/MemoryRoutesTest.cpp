// The stand-in backend's memories: the seeded list the app reads, forgetting
// one, keeping a new one, and each account seeing only its own.

#include "BackendCallsTest.h"
#include "net/JsonReader.h"
#include "net/MemoryEndpoints.h"

namespace {

using MemoryRoutesTest = BackendCallsTest;

TEST_F(MemoryRoutesTest, ListedForgottenAndKeptPerAccount) {
    const std::string token = signIn("ada@example.com");
    const Answer listed = call("POST", "/api/tools/list-memories", {}, token);
    ASSERT_EQ(listed.status, 200);
    // What the app's client reads, with every kind of row the screen shows.
    const auto list = ListMemoriesResponse::fromJson(JsonReader(listed.json));
    ASSERT_EQ(list.total, 4);
    QStringList kinds;
    int unconfirmed = 0;
    for (const Memory& memory : list.memories) {
        kinds.append(memory.kind);
        unconfirmed += !memory.lastConfirmedAt.has_value();
    }
    EXPECT_EQ(kinds, (QStringList{"fact", "interpretation", "food preference", "food preference"}));
    EXPECT_EQ(unconfirmed, 1);

    const QString first = list.memories[0].id;
    EXPECT_EQ(call("POST", "/api/tools/forget-memory", {{"id", first}}, token).json,
              (QJsonObject{{"ok", true}, {"revoked", true}, {"id", first}}));
    // Forgotten already, or another account's: the tool's own error.
    EXPECT_TRUE(
        call("POST", "/api/tools/forget-memory", {{"id", first}}, token).json.contains("error"));
    const std::string other = signIn("bea@example.com");
    const QString theirs =
        call("POST", "/api/tools/list-memories", {}, other).json["memories"][0]["id"].toString();
    EXPECT_TRUE(
        call("POST", "/api/tools/forget-memory", {{"id", theirs}}, token).json.contains("error"));

    const Answer kept = call("POST", "/api/tools/confirm-memory",
                             {{"kind", "food preference"},
                              {"value", "Vegetarian"},
                              {"source", "chat"},
                              {"memoryAccepted", true}},
                             token);
    ASSERT_EQ(kept.status, 200);
    const QString id = kept.json["memoryId"].toString();
    const QJsonArray after =
        call("POST", "/api/tools/list-memories", {}, token).json["memories"].toArray();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after.last()["id"], id);
    EXPECT_EQ(after.last()["value"], "Vegetarian");
    EXPECT_EQ(call("POST", "/api/tools/list-memories", {}, other).json["total"], 4);
}

} // namespace
