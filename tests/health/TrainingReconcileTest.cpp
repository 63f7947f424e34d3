/*
 * Runs the training reconcile against canned backend answers and checks the requests it makes and
 * the map it hands back. Each case in the main table pairs ticked type ids with the ids already
 * logged, sets up the delete and log routes of a fresh world, awaits the call and then reads the
 * recorded requests. The result has two kinds of "nothing": nullopt means the logged state did not
 * change, while an empty map means it changed and no type is left. The remaining tests cover
 * building that map from day entries and reconciling with no catalogue.
 */
#include "health/TrainingReconcile.h"

#include "day/DayScreenWorld.h"
#include "support/Await.h"

#include <gtest/gtest.h>

// The reconcile against the fake backend: what it sends and what it returns.

namespace {

TrainingTypeItem type(const QString& id, const QString& name) {
    TrainingTypeItem item;
    item.id = id;
    item.name = name;
    return item;
}

DayTrainingEntry entry(const QString& type, const std::optional<QString>& id) {
    DayTrainingEntry e;
    e.type = type;
    e.id = id;
    return e;
}

// The stored names mix capitals on purpose: map keys are lower case, so "swim" in a result against
// "Swim" in a request shows that the catalogue name goes out and not the key.
const QList<TrainingTypeItem> kCatalogue{type("run", "Running"), type("yoga", "yoga"),
                                         type("swim", "Swim")};

// A refusal is an HTTP 200 whose body carries "error", so the status alone does not tell it from
// success; a failure is a plain 500.
enum class Answer {
    ok,
    refused,
    fails
};

void serve(DayScreenWorld& world, const std::string& path, Answer answer, QJsonObject ok) {
    switch (answer) {
    case Answer::ok:
        world.answer(path, 200, ok);
        break;
    case Answer::refused:
        world.answer(path, 200, {{"error", "no"}});
        break;
    case Answer::fails:
        world.answer(path, 500, {});
        break;
    }
}

} // namespace

TEST(TrainingReconcileTest, TheLoggedMapKeysEveryEntryByItsLowerCasedType) {
    // "Running" and "RUNNING" fold into one key and keep their ids in entry order. The two yoga
    // entries, one without an id and one with an empty id, add no id but still leave the key, so
    // the type counts as logged.
    const LoggedTrainingMap map = TrainingReconcile::loggedIdsByType(
        {entry("Running", "a1"), entry("yoga", std::nullopt), entry("RUNNING", "a2"),
         entry("Yoga", ""), entry("Swim", "s1")});
    EXPECT_EQ(map, (LoggedTrainingMap{{"running", {"a1", "a2"}}, {"yoga", {}}, {"swim", {"s1"}}}));
    EXPECT_TRUE(TrainingReconcile::loggedIdsByType({}).isEmpty());
}

TEST(TrainingReconcileTest, DeletesThenLogsAndReportsWhatIsNowTrue) {
    struct Case {
        const char* what;
        QSet<QString> selected;
        LoggedTrainingMap logged;
        Answer deleteAnswer;
        Answer logAnswer;
        QJsonArray logSessions;                 // sessions of a successful log answer
        std::optional<QStringList> deletedIds;  // the delete body, when one is sent
        std::optional<QStringList> loggedTypes; // the log body's types, when one is sent
        std::optional<LoggedTrainingMap> result;
    };
    const QJsonArray yogaSession{QJsonObject{{"id", "y1"}, {"type", "YOGA"}}};
    // In the first case "run" stands for "Running", whose lower-cased name equals the key
    // "running", so neither route is called. In the case where the delete fails but the log works,
    // "running" keeps a1 because it still exists, and the answer's "YOGA" session files y1 under
    // "yoga".
    const QList<Case> cases{
        {"nothing to do: ticks equal the logged names, whatever the case",
         {"run"},
         {{"running", {"a1"}}},
         Answer::ok,
         Answer::ok,
         {},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"a new type is logged by its stored name; its id is matched ignoring case",
         {"run", "yoga"},
         {{"running", {"a1"}}},
         Answer::ok,
         Answer::ok,
         yogaSession,
         std::nullopt,
         QStringList{"yoga"},
         LoggedTrainingMap{{"running", {"a1"}}, {"yoga", {"y1"}}}},
        {"no sessions in the answer store an empty list",
         {"swim"},
         {},
         Answer::ok,
         Answer::ok,
         {},
         std::nullopt,
         QStringList{"Swim"},
         LoggedTrainingMap{{"swim", {}}}},
        {"unticked types with ids go in one delete",
         {},
         {{"running", {"a1", "a2"}}, {"swim", {"s1"}}},
         Answer::ok,
         Answer::ok,
         {},
         QStringList{"a1", "a2", "s1"},
         std::nullopt,
         LoggedTrainingMap{}},
        {"unticked types without ids are dropped without a request",
         {},
         {{"yoga", {}}},
         Answer::ok,
         Answer::ok,
         {},
         std::nullopt,
         std::nullopt,
         LoggedTrainingMap{}},
        {"a name the catalogue lacks is never deleted",
         {},
         {{"pilates", {"p1"}}},
         Answer::ok,
         Answer::ok,
         {},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"a failed delete with nothing to log changes nothing",
         {},
         {{"running", {"a1"}}},
         Answer::fails,
         Answer::ok,
         {},
         QStringList{"a1"},
         std::nullopt,
         std::nullopt},
        {"a refused delete with nothing to log changes nothing",
         {},
         {{"running", {"a1"}}},
         Answer::refused,
         Answer::ok,
         {},
         QStringList{"a1"},
         std::nullopt,
         std::nullopt},
        {"a failed log alone changes nothing",
         {"swim"},
         {},
         Answer::ok,
         Answer::fails,
         {},
         std::nullopt,
         QStringList{"Swim"},
         std::nullopt},
        {"a delete that went through and a refused log: the removal counts",
         {"swim"},
         {{"running", {"a1"}}},
         Answer::ok,
         Answer::refused,
         {},
         QStringList{"a1"},
         QStringList{"Swim"},
         LoggedTrainingMap{}},
        {"a failed delete and a log that went through: both facts kept",
         {"yoga"},
         {{"running", {"a1"}}},
         Answer::fails,
         Answer::ok,
         yogaSession,
         QStringList{"a1"},
         QStringList{"yoga"},
         LoggedTrainingMap{{"running", {"a1"}}, {"yoga", {"y1"}}}},
        {"both fail: nothing changed",
         {"yoga"},
         {{"running", {"a1"}}},
         Answer::fails,
         Answer::refused,
         {},
         QStringList{"a1"},
         QStringList{"yoga"},
         std::nullopt},
        {"an unknown selected id is ignored",
         {"gone"},
         {},
         Answer::ok,
         Answer::ok,
         {},
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps the request counts below from picking up calls made by
        // an earlier one.
        DayScreenWorld world;
        serve(world, "/api/tools/delete-training", c.deleteAnswer,
              {{"ok", true}, {"deletedCount", 1}});
        // Without sessions the body is an empty object, so the key is missing altogether rather
        // than holding an empty array.
        serve(world, "/api/tools/log-training", c.logAnswer,
              c.logSessions.isEmpty() ? QJsonObject{} : QJsonObject{{"sessions", c.logSessions}});
        const std::optional<LoggedTrainingMap> result = await(TrainingReconcile::reconcile(
            world.api, c.selected, kCatalogue, c.logged, QStringLiteral("2026-03-04")));
        EXPECT_EQ(result, c.result) << c.what;

        const auto deletes = world.requestsTo("/api/tools/delete-training");
        if (c.deletedIds) {
            // ASSERT rather than EXPECT, because the next lines index the first request.
            ASSERT_EQ(deletes.size(), 1u) << c.what;
            QStringList ids;
            for (const QJsonValue& id : DayScreenWorld::bodyOf(deletes[0])["ids"].toArray())
                ids << id.toString();
            // Sorted so that the check does not depend on the order in which the logged types were
            // walked; the table lists its ids sorted too.
            ids.sort();
            EXPECT_EQ(ids, *c.deletedIds) << c.what;
        } else {
            EXPECT_TRUE(deletes.empty()) << c.what;
        }
        const auto logs = world.requestsTo("/api/tools/log-training");
        if (c.loggedTypes) {
            ASSERT_EQ(logs.size(), 1u) << c.what;
            const QJsonObject body = DayScreenWorld::bodyOf(logs[0]);
            EXPECT_EQ(body["localDate"].toString(), QStringLiteral("2026-03-04")) << c.what;
            QStringList types;
            for (const QJsonValue& session : body["sessions"].toArray()) {
                // Only the type goes out.
                EXPECT_EQ(session.toObject().keys(), QStringList{"type"}) << c.what;
                types << session.toObject()["type"].toString();
            }
            // Compared unsorted, which works because no case here logs more than one type.
            EXPECT_EQ(types, *c.loggedTypes) << c.what;
        } else {
            EXPECT_TRUE(logs.empty()) << c.what;
        }
        // The delete, when there is one, ends before the log goes out.
        if (!deletes.empty() && !logs.empty()) {
            // Both searches run over this one local list, so their iterators can be compared; the
            // check above ensures that each path is found. The earlier position is the earlier
            // request.
            const auto all = world.backend.requests();
            const auto at = [&](const std::string& path) {
                return std::find_if(all.begin(), all.end(),
                                    [&](const auto& r) { return r.path == path; });
            };
            EXPECT_LT(at("/api/tools/delete-training"), at("/api/tools/log-training")) << c.what;
        }
    }
}

TEST(TrainingReconcileTest, AnEmptyCatalogueRemovesNothing) {
    DayScreenWorld world;
    // "running" is logged and not ticked, which would normally mean a delete of a1. With no
    // catalogue the name matches no known type, so it is left alone, like "pilates" in the table
    // above.
    const auto result = await(TrainingReconcile::reconcile(world.api, {}, {}, {{"running", {"a1"}}},
                                                           QStringLiteral("2026-03-04")));
    EXPECT_EQ(result, std::nullopt);
    // Counts requests to every path, not just the two training routes.
    EXPECT_EQ(world.backend.requestCount(), 0u);
}
