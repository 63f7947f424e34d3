// The stand-in backend's scales: each user's own list, renaming and removal,
// the weigh-ins a scale logs, and the settings that make the scale routes
// fail on purpose.

#include "BackendCallsTest.h"

#include <QDir>
#include <QFile>

namespace {

// Calls the scale and weight routes over HTTP as signed-in users and checks status codes and JSON.
// Scales belong to the account behind the token, and the id from creation is what later calls use
// to rename, remove or name the scale in a weigh-in. The last test rewrites the settings file in
// the backend's data folder and restarts the server on it before signing in.
class ScaleRoutesTest : public BackendCallsTest {};

TEST_F(ScaleRoutesTest, EachUserKeepsTheirOwnScales) {
    const std::string ada = signIn("ada@example.com");
    const std::string bob = signIn("bob@example.com");
    const Answer created = call("POST", "/api/scales",
                                {{"driverId", "xiaomi_mibfs"},
                                 {"model", "Xiaomi Mi Body Composition Scale"},
                                 {"label", "Hall"},
                                 {"capabilities", QJsonArray{"weight", "body_composition"}}},
                                ada);
    ASSERT_EQ(created.status, 200) << created.body;
    const QString id = created.json["id"].toString();
    EXPECT_FALSE(id.isEmpty());
    // No brand was sent, so the key is left out of the answer altogether, not returned as null.
    EXPECT_FALSE(created.json.contains("brand"));
    EXPECT_TRUE(created.json["createdAt"].isString());

    // The list arrives as a bare JSON array, so it is parsed from the body, while the other
    // answers are read as objects through `json`.
    const auto list = [&](const std::string& token) {
        const Answer answer = call("GET", "/api/scales", {}, token);
        EXPECT_EQ(answer.status, 200);
        return QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).array();
    };
    ASSERT_EQ(list(ada).size(), 1);
    EXPECT_EQ(list(ada).first()["capabilities"].toArray().size(), 2);
    EXPECT_TRUE(list(bob).isEmpty());
    const std::string path = "/api/scales/" + id.toStdString();
    // Another user's scale answers 404, just as an unknown id would. The rename by its owner below
    // also shows that the refused DELETE removed nothing.
    EXPECT_EQ(call("PUT", path, {{"label", "Stolen"}}, bob).status, 404);
    EXPECT_EQ(call("DELETE", path, {}, bob).status, 404);
    EXPECT_EQ(call("PUT", path, {{"label", "Bathroom"}}, ada).status, 200);
    EXPECT_EQ(list(ada).first()["label"].toString(), QStringLiteral("Bathroom"));
    // The driver is required: a label alone is a bad request.
    EXPECT_EQ(call("POST", "/api/scales", {{"label", "no driver"}}, ada).status, 400);
    EXPECT_EQ(call("GET", "/api/scales").status, 401);

    // A scale's weigh-in is logged with its source, scale and impedance.
    const Answer logged = call("POST", "/api/tools/log-weight",
                               {{"weightKg", 80.0},
                                {"source", "ble_scale"},
                                {"scaleId", id},
                                {"bodyComposition", QJsonObject{{"impedanceOhms", 500}}}},
                               ada);
    EXPECT_EQ(logged.status, 200) << logged.body;
    // The status is not proof enough, because a refused weigh-in also answers 200 and carries an
    // `error` field.
    EXPECT_FALSE(logged.json.contains("error"));
    const Answer history = call("POST", "/api/tools/get-weight-history", {{"limit", 1}}, ada);
    const QJsonObject sample =
        QJsonDocument::fromJson(QByteArray::fromStdString(history.body)).array().first().toObject();
    EXPECT_EQ(sample["source"].toString(), QStringLiteral("ble_scale"));

    // A scale can be removed even though a logged weigh-in names it.
    EXPECT_EQ(call("DELETE", path, {}, ada).status, 200);
    EXPECT_TRUE(list(ada).isEmpty());
}

TEST_F(ScaleRoutesTest, PairingTheSameScaleAgainAnswersWithItsRecord) {
    const std::string ada = signIn("ada@example.com");
    // What pairing sends, again after each sign-out wiped the device's
    // bindings.
    const QJsonObject pairing{{"driverId", "xiaomi_mibfs"},
                              {"model", "Xiaomi Mi Body Composition Scale"},
                              {"label", "Hall"},
                              {"capabilities", QJsonArray{"weight", "body_composition"}}};
    const Answer first = call("POST", "/api/scales", pairing, ada);
    ASSERT_EQ(first.status, 200) << first.body;
    for (int again = 0; again < 3; ++again) {
        const Answer answer = call("POST", "/api/scales", pairing, ada);
        EXPECT_EQ(answer.status, 200);
        // Comparing the whole object covers the id and the creation time too, so the first record
        // is returned and not a new one.
        EXPECT_EQ(answer.json, first.json);
    }
    // Another scale, or the same one for someone else, is a record of its own.
    QJsonObject other = pairing;
    // Only the label differs, which is enough to make it another scale. `other` is a copy, so
    // `pairing` stays as it was for the second user below.
    other["label"] = "Bathroom";
    EXPECT_NE(call("POST", "/api/scales", other, ada).json["id"], first.json["id"]);
    EXPECT_NE(call("POST", "/api/scales", pairing, signIn("bob@example.com")).json["id"],
              first.json["id"]);
    const Answer list = call("GET", "/api/scales", {}, ada);
    // Five posts by this user, four of them identical, leave two records.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(list.body)).array().size(), 2);
}

TEST_F(ScaleRoutesTest, SettingsMakeCreatingFailAndTheWeightLogRefuse) {
    const QString file = QDir(backend.dataDir()).filePath(QStringLiteral("settings.json"));
    QFile in(file);
    // The running backend's folder must already hold the file; the test edits it and keeps the
    // other settings.
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject settings = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    // The key must be present and false: a missing key reads as undefined, which does not equal
    // false.
    EXPECT_EQ(settings["scaleCreateFails"], false);
    settings["scaleCreateFails"] = true;
    settings["logWeightRefuses"] = true;
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(settings).toJson());
    // Closing writes out what is buffered, so the file is complete before the restart.
    out.close();
    backend.restart();

    const std::string token = signIn("ada@example.com");
    // The driver is given, so this is not the 400 of an incomplete request but the failure that
    // the setting asks for.
    EXPECT_EQ(
        call("POST", "/api/scales",
             {{"driverId", "xiaomi_mibfs"}, {"label", "Hall"}, {"capabilities", QJsonArray{}}},
             token)
            .status,
        500);
    const Answer refused = call("POST", "/api/tools/log-weight", {{"weightKg", 80.0}}, token);
    // A refusal is reported in the body, not by the status, so a client has to look at `error`.
    EXPECT_EQ(refused.status, 200);
    EXPECT_TRUE(refused.json["error"].isString());
}

} // namespace
