/*
 * Drives the backend's sheet routes over HTTP: the Google consent, the Drive listing, and the
 * picking, analysis, activation, sync and disconnection of a spreadsheet. Each test signs in under
 * its own address and answers the consent first, since the later steps build on it: confirm a
 * file, analyse, confirm the mapping, read the day state. The test carries the mapping from the
 * analysis to the activation itself, which lets it raise a confidence on the way. Results are
 * mostly read back through the status and day-state routes, where a target suggestion appears and
 * disappears.
 */
#include "BackendCallsTest.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>
#include <functional>

namespace {

class SheetRoutesTest : public BackendCallsTest {
protected:
    // Connects Google for the account by answering its consent page.
    void connectGoogle(const std::string& token, bool allow = true,
                       const std::string& appState = "app-state-1") {
        const Answer prepared = call("POST", "/api/google/prepare?state=" + appState, {}, token);
        ASSERT_EQ(prepared.status, 200);
        // The state that identifies this attempt is read out of the consent URL; appState is only
        // expected back in the final callback.
        const QUrl consent(prepared.json["url"].toString());
        const std::string state =
            QUrlQuery(consent).queryItemValue(QStringLiteral("state")).toStdString();
        // httplib does not follow redirects unless told to, so the 302 stays visible and its
        // Location, an app link no HTTP client could fetch, can be read.
        httplib::Client http("127.0.0.1", backend.port());
        const auto answer =
            http.Get("/google/consent/answer?state=" + state + "&allow=" + (allow ? "1" : "0"));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 302);
        lastCallback = answer->get_header_value("Location");
        // Each attempt answers once.
        const auto again = http.Get("/google/consent/answer?state=" + state + "&allow=1");
        // The repeat says allow=1 even after a refusal, so a denied attempt cannot be turned into
        // a grant with the same state.
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 404);
    }
    // Where the last answer redirected to. The ASSERT_ macros need a function returning void, so
    // connectGoogle leaves its result here.
    std::string lastCallback;
};

} // namespace

TEST_F(SheetRoutesTest, ConsentDriveAndTheLink) {
    const std::string token = signIn(QStringLiteral("sheet-routes@example.com"));
    EXPECT_EQ(call("GET", "/api/google/status", {}, token).json["connected"].toBool(), false);
    EXPECT_EQ(call("POST", "/api/google/token", {}, token).json["status"].toString(),
              QStringLiteral("not_connected"));
    // Refused first, then allowed under another app state: a refusal must not block a later
    // attempt, and each callback must carry the state of its own attempt.
    connectGoogle(token, false);
    // The callback carries the app's state back, as a provider does.
    EXPECT_EQ(lastCallback, "kolvane://google?status=error&reason=oauth_denied&state=app-state-1");
    connectGoogle(token, true, "app-state-2");
    EXPECT_EQ(lastCallback, "kolvane://google?status=connected&state=app-state-2");

    const QString drive =
        call("POST", "/api/google/token", {}, token).json["accessToken"].toString();
    ASSERT_FALSE(drive.isEmpty());
    httplib::Client http("127.0.0.1", backend.port());
    // The same path without the header is refused, so the listing below is owed to the Drive
    // token.
    EXPECT_EQ(http.Get("/drive/v3/files")->status, 401);
    const httplib::Headers bearer{{"Authorization", "Bearer " + drive.toStdString()}};
    const auto all = http.Get("/drive/v3/files", bearer);
    ASSERT_TRUE(all);
    EXPECT_EQ(
        QJsonDocument::fromJson(QByteArray::fromStdString(all->body))["files"].toArray().size(), 3);
    // The query holds spaces, quotes and an equals sign, so it is percent-encoded. Of the three
    // files listed above, "pau" must leave one.
    const auto paused = http.Get(
        "/drive/v3/files?q=" +
            QUrl::toPercentEncoding(QStringLiteral("trashed=false and name contains \"pau\""))
                .toStdString(),
        bearer);
    const QJsonArray found =
        QJsonDocument::fromJson(QByteArray::fromStdString(paused->body))["files"].toArray();
    ASSERT_EQ(found.size(), 1);
    const QString pausedId = found[0].toObject()["id"].toString();

    // Pick, analyse, activate (refused below 0.8), sync.
    EXPECT_EQ(call("POST", "/api/google/confirm-file",
                   {{"fileId", pausedId}, {"fileName", "Paused"}}, token)
                  .status,
              200);
    EXPECT_EQ(call("GET", "/api/google/status", {}, token).json["syncStatus"].toString(),
              QStringLiteral("pending"));
    QJsonObject mapping =
        call("POST", "/api/tools/analyze-sheet", {}, token).json["mapping"].toObject();
    // The mapping goes back exactly as analysed, to show that activation is refused while a
    // critical field is uncertain.
    const Answer refused =
        call("POST", "/api/tools/confirm-sheet-mapping", {{"mapping", mapping}}, token);
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("low_confidence_critical_field"), std::string::npos);
    // toObject() returns a copy, so the changed confidence has to be put back into the mapping.
    // Raising dateColumn alone is enough for the activation to pass.
    QJsonObject confidence = mapping["confidence"].toObject();
    confidence["dateColumn"] = 1.0;
    mapping["confidence"] = confidence;
    EXPECT_EQ(
        call("POST", "/api/tools/confirm-sheet-mapping", {{"mapping", mapping}}, token).status,
        200);
    // Read before any sync is asked for: activation by itself already connects the sheet and
    // brings the suggestion.
    const QJsonObject today = call("GET", "/api/chat/day-state", {}, token).json;
    EXPECT_TRUE(today["sheetSync"].toObject()["connected"].toBool());
    const QJsonObject suggestion = today["pendingTargetSuggestion"].toObject();
    EXPECT_DOUBLE_EQ(suggestion["kcal"].toDouble(), 2300.5);
    // Nobody set targets yet: the defaults in force are what it would replace.
    const QJsonObject current = suggestion["currentTargets"].toObject();
    EXPECT_EQ(current["proteinG"].toDouble(), today["targets"]["proteinG"].toDouble());
    EXPECT_EQ(current["kcal"].toDouble(), today["targets"]["kcal"].toDouble());
    // A missing number reads as 0, so without this check the two comparisons above would also pass
    // with both sides absent.
    EXPECT_GT(current["kcal"].toDouble(), 0);

    const Answer synced = call("POST", "/api/tools/sync-mentor-sheet", {}, token);
    EXPECT_EQ(synced.json["status"].toString(), QStringLiteral("paused"));
    EXPECT_EQ(call("GET", "/api/chat/day-state", {}, token)
                  .json["sheetSync"]
                  .toObject()["state"]
                  .toString(),
              QStringLiteral("paused"));

    EXPECT_EQ(call("POST", "/api/sync/target-suggestion/reject",
                   {{"suggestionKey", suggestion["suggestionKey"]}}, token)
                  .status,
              200);
    // The key itself must be gone; contains() would still be true for a null value.
    EXPECT_FALSE(
        call("GET", "/api/chat/day-state", {}, token).json.contains("pendingTargetSuggestion"));

    EXPECT_EQ(call("POST", "/api/tools/disconnect-mentor-sheet", {}, token).status, 200);
    // Disconnecting works once. After it there is no sheet to disconnect or sync, and both routes
    // answer 404.
    EXPECT_EQ(call("POST", "/api/tools/disconnect-mentor-sheet", {}, token).status, 404);
    EXPECT_EQ(call("POST", "/api/tools/sync-mentor-sheet", {}, token).status, 404);
    EXPECT_FALSE(call("GET", "/api/google/status", {}, token).json["hasFile"].toBool());
}

TEST_F(SheetRoutesTest, AConfirmedSuggestionSetsTheTargetsAsSent) {
    const std::string token = signIn(QStringLiteral("sheet-targets@example.com"));
    connectGoogle(token);
    ASSERT_EQ(call("POST", "/api/google/confirm-file",
                   {{"fileId", "sheet-1"}, {"fileName", "Coach"}}, token)
                  .status,
              200);
    QJsonObject mapping =
        call("POST", "/api/tools/analyze-sheet", {}, token).json["mapping"].toObject();
    QJsonObject confidence = mapping["confidence"].toObject();
    confidence["dateColumn"] = 1.0;
    mapping["confidence"] = confidence;
    ASSERT_EQ(
        call("POST", "/api/tools/confirm-sheet-mapping", {{"mapping", mapping}}, token).status,
        200);
    const QJsonObject suggestion =
        call("GET", "/api/chat/day-state", {}, token).json["pendingTargetSuggestion"].toObject();
    // A missing suggestion reads as an empty object. The loop below would then insert undefined
    // values, which QJsonObject drops, and send an empty body.
    ASSERT_FALSE(suggestion.isEmpty());

    // The card's Confirm sends the suggestion's four numbers, its day and key.
    QJsonObject body;
    // The values are copied as they are, so 2300.5 is sent unrounded and any rounding is the
    // backend's.
    for (const char* key : {"proteinG", "carbsG", "fatG", "kcal", "setOnDate", "suggestionKey"})
        body.insert(QLatin1String(key), suggestion[QLatin1String(key)]);
    ASSERT_EQ(call("POST", "/api/sync/target-suggestion/confirm", body, token).status, 200);

    // The targets are those numbers, calories included: 2300.5 reads as 2301,
    // the figure the card offered, not one recomputed from the macros.
    const QJsonObject targets =
        call("GET", "/api/chat/day-state", {}, token).json["targets"].toObject();
    // llround takes halves away from zero, giving 2301 where rounding to even would give 2300.
    // toInteger() yields 0 for a number with a fraction, so the stored calories must also be
    // whole.
    EXPECT_EQ(targets["kcal"].toInteger(), std::llround(suggestion["kcal"].toDouble()));
    EXPECT_DOUBLE_EQ(targets["proteinG"].toDouble(), suggestion["proteinG"].toDouble());
    EXPECT_DOUBLE_EQ(targets["carbsG"].toDouble(), suggestion["carbsG"].toDouble());
    EXPECT_DOUBLE_EQ(targets["fatG"].toDouble(), suggestion["fatG"].toDouble());

    // Activated again, the sheet holds the targets in force: no change to
    // offer, so the card does not show.
    ASSERT_EQ(
        call("POST", "/api/tools/confirm-sheet-mapping", {{"mapping", mapping}}, token).status,
        200);
    EXPECT_FALSE(
        call("GET", "/api/chat/day-state", {}, token).json.contains("pendingTargetSuggestion"));
}

// Here the suggestion is neither confirmed nor rejected: setting equal targets through the
// ordinary route has to be enough to withdraw it.
TEST_F(SheetRoutesTest, ASuggestionOfTheTargetsInForceIsNoLongerOffered) {
    const std::string token = signIn(QStringLiteral("sheet-same@example.com"));
    connectGoogle(token);
    ASSERT_EQ(call("POST", "/api/google/confirm-file",
                   {{"fileId", "sheet-1"}, {"fileName", "Coach"}}, token)
                  .status,
              200);
    QJsonObject mapping =
        call("POST", "/api/tools/analyze-sheet", {}, token).json["mapping"].toObject();
    QJsonObject confidence = mapping["confidence"].toObject();
    confidence["dateColumn"] = 1.0;
    mapping["confidence"] = confidence;
    ASSERT_EQ(
        call("POST", "/api/tools/confirm-sheet-mapping", {{"mapping", mapping}}, token).status,
        200);
    const QJsonObject suggestion =
        call("GET", "/api/chat/day-state", {}, token).json["pendingTargetSuggestion"].toObject();
    ASSERT_FALSE(suggestion.isEmpty());
    // The user sets the same targets by hand: the suggestion changes nothing.
    QJsonObject same{{"effectiveDate", suggestion["setOnDate"]}};
    for (const char* key : {"proteinG", "carbsG", "fatG", "kcal"})
        same.insert(QLatin1String(key), suggestion[QLatin1String(key)]);
    ASSERT_EQ(call("POST", "/api/tools/set-macro-targets", same, token).status, 200);
    EXPECT_FALSE(
        call("GET", "/api/chat/day-state", {}, token).json.contains("pendingTargetSuggestion"));
}

TEST_F(SheetRoutesTest, TrainingTypesWriteToColumnsTheSheetLayoutLeavesFree) {
    const std::string token = signIn(QStringLiteral("sheet-columns@example.com"));
    connectGoogle(token);
    ASSERT_EQ(call("POST", "/api/google/confirm-file",
                   {{"fileId", "sheet-1"}, {"fileName", "Coach"}}, token)
                  .status,
              200);
    // Every column a layout reads, with its targets in a row or a table.
    QSet<QString> used;
    // One or two capitals: "B" and "AB" count as columns, "B2" and "Coach" do not.
    const QRegularExpression columnName("^[A-Z]{1,2}$");
    // A std::function, because the lambda calls itself by name. toObject() and toArray() are empty
    // for any other kind of value, so strings and numbers end the recursion.
    std::function<void(const QJsonValue&)> collect = [&](const QJsonValue& value) {
        if (value.isString() && columnName.match(value.toString()).hasMatch())
            used.insert(value.toString());
        // Iterating a QJsonObject gives its values, so a key is never taken for a column.
        for (const QJsonValue inner : value.toObject())
            collect(inner);
        for (const QJsonValue inner : value.toArray())
            collect(inner);
    };
    // Both layouts add to the same set, so a training type's column must be free in either.
    for (const char* hint : {"", "targets in a table"}) {
        const QJsonObject mapping =
            call("POST", "/api/tools/analyze-sheet", {{"hint", hint}}, token)
                .json["mapping"]
                .toObject();
        // Only the parts that name columns are searched; a short capital string elsewhere in the
        // mapping would be counted as one.
        for (const char* key :
             {"dateColumn", "loggedDataColumns", "targetLocation", "checkupFields"})
            collect(mapping[QLatin1String(key)]);
    }
    // Guards the checks below, which would pass against an empty set.
    ASSERT_TRUE(used.contains("B")); // the calories
    QSet<QString> typeColumns;
    for (const QJsonValue& type :
         call("POST", "/api/tools/list-training-types", {}, token).json["types"].toArray()) {
        const QString column = type["sheetColumn"].toString();
        if (column.isEmpty())
            continue;
        EXPECT_FALSE(used.contains(column)) << type["name"].toString().toStdString();
        // Checked before the insert: if two types shared a column, the first would add it and the
        // second would fail here.
        EXPECT_FALSE(typeColumns.contains(column)) << type["name"].toString().toStdString();
        typeColumns.insert(column);
    }
    // Types without a column are skipped above, so this makes sure that at least one was compared.
    EXPECT_FALSE(typeColumns.isEmpty());
}
