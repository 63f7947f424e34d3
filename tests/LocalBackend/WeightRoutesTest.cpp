// The stand-in backend's weight routes: logging, the history in its two
// forms, removal, and the weigh-ins the day state carries.

#include "BackendCallsTest.h"
#include "day/DayState.h"
#include "health/WeightSeries.h"
#include "net/JsonReader.h"

#include <QDate>
#include <QSet>

namespace {

// Runs against a backend filled with demo days, so counts either start from what is already there
// or use a day known to be empty.
class WeightRoutesTest : public BackendCallsTest {
protected:
    WeightRoutesTest()
        : BackendCallsTest(/*seedDemoDays=*/true) {}

    // The body picks the form: `limit` gives the newest weigh-ins across all days, `localDate`
    // those of one day. A wrong status is recorded but does not stop the test, and an answer that
    // is not an array comes back as an empty one.
    QJsonArray history(const std::string& token, const QJsonObject& body) {
        const Answer answer = call("POST", "/api/tools/get-weight-history", body, token);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).array();
    }
    // A log-weight request under an idempotency key, as the scale outbox
    // sends it.
    Answer logKeyed(const std::string& token, double kg, const QString& loggedAt,
                    const std::string& key) {
        // Built by hand because the request needs a header of its own for the key.
        httplib::Client http("127.0.0.1", backend.port());
        const httplib::Headers headers{{"Authorization", "Bearer " + token},
                                       {"Idempotency-Key", key}};
        const QJsonObject body{{"weightKg", kg}, {"loggedAt", loggedAt}, {"source", "ble_scale"}};
        const httplib::Result result = http.Post(
            "/api/tools/log-weight", headers,
            QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
        Answer answer;
        // Without a connection there is no response to read. The failure is recorded and an empty
        // answer returned, since a fatal assertion cannot be used in a function that returns a
        // value.
        if (!result) {
            ADD_FAILURE() << "log-weight got no answer";
            return answer;
        }
        answer.status = result->status;
        answer.body = result->body;
        answer.json = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
        return answer;
    }
    // Counts back from the fixture's `today`, not from the machine's date. With today at
    // 2024-03-01, `daysAgo(2)` is 2024-02-28.
    QString daysAgo(int n) const {
        return QDate::fromString(today, "yyyy-MM-dd").addDays(-n).toString("yyyy-MM-dd");
    }
};

TEST_F(WeightRoutesTest, TheDemoHistoryIsNewestFirstWithEverySourceAndDecodes) {
    const std::string token = signIn("ada@example.com");
    // The limit is meant to be above the number of seeded weigh-ins, so that the last element is
    // the oldest one.
    const QJsonArray all = history(token, {{"limit", 1000}});
    ASSERT_GT(all.size(), 90);
    QSet<QString> sources;
    // Sorts after any timestamp of this century, so the first sample passes. Times in one ISO
    // format compare as text in the order of time, and equal times are allowed.
    QString previous = "9999";
    for (const QJsonValue& sample : all) {
        const QString loggedAt = sample["loggedAt"].toString();
        EXPECT_LE(loggedAt, previous);
        previous = loggedAt;
        sources.insert(sample["source"].toString());
    }
    // Equality and not mere inclusion: a source beyond these three would fail as well.
    EXPECT_EQ(sources, (QSet<QString>{"manual", "ble_scale", "apple_health"}));
    // The stored time is turned to local time before its date is taken, because the two dates can
    // differ: 07:30 at UTC+9 is 22:30 of the day before in UTC. The oldest weigh-in lies 200 local
    // days back.
    EXPECT_EQ(QDateTime::fromString(all.last()["loggedAt"].toString(), Qt::ISODate)
                  .toLocalTime()
                  .date()
                  .toString("yyyy-MM-dd"),
              daysAgo(200));
    // Read with the app's own decoder. Equal sizes show that no sample was lost on the way.
    const auto decoded =
        JsonReader::parse(QJsonDocument(all).toJson()).read<QList<DayState::WeightSample>>();
    EXPECT_EQ(decoded.size(), all.size());
    EXPECT_EQ(history(token, {{"limit", 5}}).size(), 5);

    const QJsonObject state = day(token, today);
    EXPECT_EQ(state["latestWeight"]["weightKg"], 72.4);
    EXPECT_TRUE(state["latestWeight"]["id"].isString());
    EXPECT_GT(state["recentWeights"].toArray().size(), 10);
}

// A year of weigh-ins is the largest answer the app asks for at once; Brotli
// at the library's setting took longer to make than the rest of the open.
TEST_F(WeightRoutesTest, TheHistoryIsCompressedWithGzipWhateverElseTheClientAccepts) {
    const std::string token = signIn("ada@example.com");
    // Gzip is chosen wherever the client accepts it, even in the second case, where the client
    // ranks Brotli higher (1.0 against 0.8).
    const struct {
        std::string accepted;
        std::string encoding;
    } cases[] = {{"gzip, deflate, br", "gzip"},
                 {"br;q=1.0, gzip;q=0.8", "gzip"},
                 {"br", ""},
                 {"identity", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accepted);
        httplib::Client http("127.0.0.1", backend.port());
        const httplib::Headers headers{{"Authorization", "Bearer " + token},
                                       {"Accept-Encoding", c.accepted}};
        const httplib::Result result = http.Post("/api/tools/get-weight-history", headers,
                                                 R"({"limit":1000})", "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        // `get_header_value` gives an empty string when the header is absent.
        EXPECT_EQ(result->get_header_value("Content-Encoding"), c.encoding);
        // The client unpacks a compressed body itself, so the same parsing serves each case and
        // shows that the content survived.
        EXPECT_GT(QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).array().size(),
                  90);
    }
}

TEST_F(WeightRoutesTest, AWeightIsLoggedToItsDayAndRemoved) {
    const std::string token = signIn("ada@example.com");
    // Noon local time, far from either midnight, sent in UTC. The same text must come back below,
    // so it has no fractions of a second.
    const QString noon = QDateTime(QDate::fromString(daysAgo(2), "yyyy-MM-dd"), QTime(12, 0))
                             .toUTC()
                             .toString(Qt::ISODate);
    const Answer logged =
        call("POST", "/api/tools/log-weight", {{"weightKg", 71.8}, {"loggedAt", noon}}, token);
    ASSERT_EQ(logged.status, 200) << logged.body;
    const QString id = logged.json["id"].toString();
    ASSERT_FALSE(id.isEmpty());
    const QJsonArray day = history(token, {{"localDate", daysAgo(2)}});
    // The demo data must leave this day free, or the count would not be one.
    ASSERT_EQ(day.size(), 1);
    EXPECT_EQ(day[0]["id"], id);
    // The request named no source, so this is the default.
    EXPECT_EQ(day[0]["source"], "manual");
    EXPECT_EQ(day[0]["loggedAt"], noon);

    // Nothing to weigh is the tool's refusal in its envelope; a weight out
    // of range is a bad request.
    const Answer nothing = call("POST", "/api/tools/log-weight", {{"weightKg", 0.0}}, token);
    EXPECT_EQ(nothing.status, 200);
    // The status is 200 all the same: a caller must look into the body to notice this refusal,
    // unlike the 400 below.
    EXPECT_EQ(nothing.json, error("invalid_input"));
    for (double kg : {19.9, 400.5}) {
        const Answer refused = call("POST", "/api/tools/log-weight", {{"weightKg", kg}}, token);
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.json, error("invalid_weight"));
    }

    // One known id and one unknown: the known one is removed and the other reported, and the
    // request as a whole succeeds.
    const Answer bulk =
        call("POST", "/api/tools/delete-weight", {{"ids", QJsonArray{id, "nope"}}}, token);
    ASSERT_EQ(bulk.status, 200);
    EXPECT_EQ(bulk.json["deletedIds"], QJsonArray{QJsonValue(id)});
    EXPECT_EQ(bulk.json["notFoundIds"], QJsonArray{QString("nope")});
    EXPECT_TRUE(history(token, {{"localDate", daysAgo(2)}}).isEmpty());
    // The single form, on an id just removed: an error this time, where the bulk form would list
    // it as not found.
    EXPECT_EQ(call("POST", "/api/tools/delete-weight", {{"id", id}}, token).json,
              error("not_found"));

    // Another account cannot remove it.
    const QString today0 =
        history(token, {{"localDate", today}}).at(0).toObject().value("id").toString();
    const std::string other = signIn("bob@example.com");
    // The same answer as for an id that does not exist, so it does not tell the other account that
    // the record is there.
    EXPECT_EQ(call("POST", "/api/tools/delete-weight", {{"id", today0}}, other).json,
              error("not_found"));
    // The owner comes last: success shows both that the id was real and that the other account's
    // attempt left it in place.
    const Answer single = call("POST", "/api/tools/delete-weight", {{"id", today0}}, token);
    EXPECT_EQ(single.json["ok"], true);
}

TEST_F(WeightRoutesTest, AWeighInSentAgainUnderItsKeyIsStoredOnceAndAnsweredAsTheFirstTime) {
    const std::string ada = signIn("ada@example.com");
    const std::string bob = signIn("bob@example.com");
    const QDate date = QDate::fromString(daysAgo(3), "yyyy-MM-dd");
    const QString morning = QDateTime(date, QTime(7, 0)).toUTC().toString(Qt::ISODate);
    // Counts one account's weigh-ins on the test's day. The checks compare against the counts
    // taken before the first request, so the seeded ones do not matter.
    const auto weighInsOf = [&](const std::string& token) {
        return history(token, {{"localDate", daysAgo(3)}}).size();
    };
    // The demo days hold weigh-ins of their own.
    const qsizetype adasBefore = weighInsOf(ada);
    const qsizetype bobsBefore = weighInsOf(bob);

    const Answer first = logKeyed(ada, 71.2, morning, "entry-1");
    ASSERT_EQ(first.status, 200) << first.body;
    ASSERT_TRUE(first.json["id"].isString());
    // Sent again (the app was killed before it noted the answer), even with
    // another body: the first record, nothing stored.
    for (const double kg : {71.2, 90.0}) {
        const Answer again = logKeyed(ada, kg, morning, "entry-1");
        EXPECT_EQ(again.status, 200);
        // The whole answer is compared, so the repeat with 90.0 kg still reports what was stored
        // for 71.2 kg.
        EXPECT_EQ(again.json, first.json);
    }
    EXPECT_EQ(weighInsOf(ada), adasBefore + 1);

    // The key is the user's own: another user's, or another key, is a new
    // weigh-in; so is one without a key.
    const Answer bobs = logKeyed(bob, 80.0, morning, "entry-1");
    // Both accounts sent "entry-1", yet the records differ, and Bob's own count grows by one.
    EXPECT_NE(bobs.json["id"], first.json["id"]);
    EXPECT_EQ(weighInsOf(bob), bobsBefore + 1);
    EXPECT_NE(logKeyed(ada, 71.4, morning, "entry-2").json["id"], first.json["id"]);
    EXPECT_EQ(
        call("POST", "/api/tools/log-weight", {{"weightKg", 71.6}, {"loggedAt", morning}}, ada)
            .status,
        200);
    // Three new records for Ada: "entry-1", "entry-2" and the one without a key. The two repeats
    // added nothing.
    EXPECT_EQ(weighInsOf(ada), adasBefore + 3);

    // Removed meanwhile, it does not come back through its key.
    ASSERT_EQ(call("POST", "/api/tools/delete-weight", {{"id", first.json["id"]}}, ada).status,
              200);
    // The key outlives its record: the first answer is given again, though the weigh-in it names
    // is gone.
    EXPECT_EQ(logKeyed(ada, 71.2, morning, "entry-1").json, first.json);
    // Three added and one removed leaves two. Had the repeat stored anything, this would be three.
    EXPECT_EQ(weighInsOf(ada), adasBefore + 2);
}

} // namespace

TEST_F(WeightRoutesTest, NothingSeededLiesAheadOfTheClockSoANewWeighInIsTheLatest) {
    // Seeded early in the morning, before the demo's usual weigh-in time.
    backend.advance(-3600); // 06:30
    // Going back an hour must not cross midnight, or `today` would name the wrong day in all that
    // follows.
    ASSERT_EQ(backend.server().store().todayKey(), today);
    const std::string token = signIn("ada@example.com");
    // Written in UTC, in the form the answers use, so that comparing text compares times.
    const QString now = backend.server().store().now().toUTC().toString(Qt::ISODate);
    for (const QJsonValue& sample : history(token, {{"limit", 1000}})) {
        EXPECT_LE(sample["loggedAt"].toString(), now);
        EXPECT_LE(sample["createdAt"].toString(), now);
    }
    // The seeded conversations are held to the same rule: no message may be dated after the clock.
    for (const QJsonValue& thread :
         call("GET", "/api/chat/threads", {}, token).json["threads"].toArray()) {
        const QJsonArray messages =
            call("GET", "/api/chat/threads/" + thread["id"].toString().toStdString() + "/messages",
                 {}, token)
                .json["messages"]
                .toArray();
        for (const QJsonValue& message : messages)
            EXPECT_LE(message["createdAt"].toString(), now);
    }

    // A minute later the user logs 72.1 kg: every reading of "latest" says so.
    backend.advance(60);
    // No time is given, so the weigh-in takes the backend's clock, now a minute past the bound
    // checked above.
    ASSERT_EQ(call("POST", "/api/tools/log-weight", {{"weightKg", 72.1}}, token).status, 200);
    const QJsonObject state = day(token, today);
    EXPECT_EQ(state["latestWeight"]["weightKg"], 72.1);
    const QJsonArray all = history(token, {{"limit", 1000}});
    const auto samples =
        JsonReader::parse(QJsonDocument(all).toJson()).read<QList<DayState::WeightSample>>();
    // The app's own choice of the latest weigh-in, made from the full history, must agree with the
    // one the day state names.
    const auto latest = latestWeightSample(samples);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->weightKg, 72.1);
}

TEST_F(WeightRoutesTest, OfTwoWeighInsInOneSecondTheOneLoggedSecondIsTheLatestEverywhere) {
    const std::string token = signIn("ada@example.com");
    // The clock stands still: every weigh-in carries the same time to the second.
    for (const double kg : {80.2, 71.3, 79.9}) {
        SCOPED_TRACE(kg);
        // The weights go down and then up, and the last lies between the other two. An order by
        // weight, either way, would therefore fail at some step; only the order of logging passes
        // all three.
        ASSERT_EQ(call("POST", "/api/tools/log-weight", {{"weightKg", kg}}, token).status, 200);
        const QJsonObject state = day(token, today);
        EXPECT_EQ(state["latestWeight"]["weightKg"], kg);
        // The tie must be settled alike in both forms of the history, by limit here and by day in
        // the next check.
        EXPECT_EQ(history(token, {{"limit", 5}}).first()["weightKg"], kg);
        EXPECT_EQ(history(token, {{"localDate", today}}).first()["weightKg"], kg);
        // Without this flag the loop would pass unnoticed if today's thread were not in the list.
        bool listed = false;
        for (const QJsonValue& thread :
             call("GET", "/api/chat/threads", {}, token).json["threads"].toArray()) {
            if (thread["threadLocalDate"] == today) {
                listed = true;
                // The thread list carries a weight of its own for the day, which must follow the
                // newest weigh-in too.
                EXPECT_EQ(thread["weightKg"], kg);
            }
        }
        EXPECT_TRUE(listed);
    }
}
