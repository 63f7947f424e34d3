/*
 * Exercises the local cache against a real SQLite store and a real settings file: day states,
 * threads and messages go through the store, smaller records through the settings, and each is
 * read back through the cache. To reach states the cache would not produce, tests write rows
 * through cache.store(), set raw values in defaults, or use rawExec to plant a trigger or drop a
 * table. Data that does not read comes back as missing, empty or reduced to its basics, and a
 * replace the store refuses is undone whole and logged. The wipe differs: it carries on past a
 * failing step and reports the failure at the end.
 */
#include "cache/LocalCache.h"

#include "cache/ImageCache.h"
#include "cache/ImageEviction.h"
#include "cache/LocalFoodCache.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Log category of the cache under test; the image cache logs under another, which one test names
// in full.
const QString kLog = QStringLiteral("com.kolvane.app.LocalCache");
const QString kDay = QStringLiteral("2025-03-10");
// 2025-03-10 09:46:40 UTC, a moment on kDay. Rows written straight to the store carry it as their
// time, which differs from what the test clock shows.
const QDateTime kAt = QDateTime::fromMSecsSinceEpoch(1741600000000, Qt::UTC);

UIMessage message(const QString& id, UIMessage::Role role, QList<UIMessage::Part> parts) {
    return {id, role, std::move(parts)};
}

// Each such message has one text part with the id p, so messages made here differ by id and body
// alone.
UIMessage text(const QString& id, const QString& body = QStringLiteral("hi")) {
    return message(id, UIMessage::Role::user, {UIMessage::Part::text(QStringLiteral("p"), body)});
}

// The url is what matters to the image tests: the keys to retain are worked out from it.
UIMessage withFile(const QString& id, const QString& url) {
    return message(id, UIMessage::Role::user,
                   {UIMessage::Part::file(QStringLiteral("image/jpeg"), url, std::nullopt)});
}

// Reduces messages to their ids, for checks that concern order and presence rather than content.
QStringList ids(const QList<UIMessage>& messages) {
    QStringList result;
    for (const UIMessage& m : messages)
        result.append(m.id);
    return result;
}

class LocalCacheTest : public ::testing::Test {
protected:
    QString storePath() const {
        return sandbox.path(QStringLiteral("data/com.kolvane.app/LocalCache.store"));
    }
    // Runs one statement on a connection of its own, as another process would.
    void rawExec(const QString& sql) const {
        // The connection is removed again at the end, so the same name can be used by the next
        // call.
        const QString name = QStringLiteral("raw");
        {
            // The inner block ends the life of db and query before removeDatabase runs. Qt warns
            // that a connection is still in use if an object refers to it at that point.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(storePath());
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The order of these members matters. The paths come from the sandbox, and the cache is handed
    // the settings and the clock, so it is built last and destroyed first.
    AppDataSandbox sandbox;
    UserDefaults defaults{sandbox.path(QStringLiteral("data/UserDefaults.cbor"))};
    // Starts on kDay and is moved by hand, so stored times can be compared exactly.
    ManualClock clock{QDateTime(QDate(2025, 3, 10), QTime(7, 30), Qt::UTC)};
    LocalCache cache{storePath(), &defaults, clock};
};

TEST_F(LocalCacheTest, TheAppsStoreLivesInTheIdentifierFolderOfThePrivateDataFolder) {
    EXPECT_EQ(LocalCache::bundleIdentifier(), QStringLiteral("com.kolvane.app"));
    // Despite the name this is a plain path: it begins with the sandbox root and has no scheme in
    // front.
    const QString url = LocalCache::storeURL();
    EXPECT_TRUE(url.startsWith(sandbox.root())) << url.toStdString();
    EXPECT_TRUE(url.endsWith(QStringLiteral("/com.kolvane.app/LocalCache.store")));
    EXPECT_TRUE(cache.isAvailable());
}

TEST_F(LocalCacheTest, DayStatesRoundTripAndAStateThatDoesNotReadIsNotCached) {
    EXPECT_EQ(cache.dayState(kDay), std::nullopt);
    DayState state;
    state.date = kDay;
    state.remainingKcal = 420.5;
    state.gender = DayState::Gender::female;
    // The plan is optional, so it needs a value before its entries can be reached.
    state.plan = DayState::Plan();
    state.plan->entries.append(DayState::Plan::Entry());
    state.plan->entries[0].id = QStringLiteral("e1");
    state.plan->entries[0].food.name = QStringLiteral("Oats");
    cache.upsertDayState(state, kDay);
    EXPECT_EQ(cache.dayState(kDay), state);

    // This state leaves its date unset and is still found under kDay, so the row is keyed by the
    // argument and not by the state. It also shows that an upsert replaces the whole state: merged
    // with the first, it would still hold the 420.5 kcal and the plan.
    DayState second;
    second.daySettled = true;
    // Moves the clock between the two writes, so that a time left over from the first would be
    // noticed below.
    clock.advance(60'000);
    cache.upsertDayState(second, kDay);
    EXPECT_EQ(cache.dayState(kDay), second);
    EXPECT_EQ(cache.store().dayState(kDay)->fetchedAt, clock.now()); // the cache's own time

    LogCapture logs;
    // The first payload is not JSON at all, the second is valid JSON of the wrong shape. Both read
    // as not cached and neither logs, as the count of one line below covers these reads too.
    cache.store().upsertDayState({QStringLiteral("2025-03-11"), "not json", kAt});
    cache.store().upsertDayState({QStringLiteral("2025-03-12"), "[1,2]", kAt});
    EXPECT_EQ(cache.dayState(QStringLiteral("2025-03-11")), std::nullopt);
    EXPECT_EQ(cache.dayState(QStringLiteral("2025-03-12")), std::nullopt);

    // A state that cannot be written keeps the old row and says why.
    DayState broken;
    // JSON has no way to write NaN, so the encoding fails and the stored row is not touched.
    broken.remainingKcal = std::numeric_limits<double>::quiet_NaN();
    cache.upsertDayState(broken, kDay);
    EXPECT_EQ(cache.dayState(kDay), second);
    ASSERT_EQ(logs.texts(kLog).size(), 1);
    EXPECT_TRUE(logs.texts(kLog).at(0).startsWith(QStringLiteral("upsertDayState failed: ")));
}

TEST_F(LocalCacheTest, ThreadsRoundTripNewestDayFirst) {
    HistoryThread older;
    older.id = QStringLiteral("t-0930");
    older.threadLocalDate = QStringLiteral("2025-09-30");
    older.createdAt = QStringLiteral("2025-09-30T06:00:00Z");
    older.weightKg = 80.5;
    older.hasOpenPlan = true;
    older.openPlan = HistoryThread::OpenPlan{QStringLiteral("meal")};
    HistoryThread newer;
    newer.id = QStringLiteral("t-1002");
    newer.threadLocalDate = QStringLiteral("2025-10-02");
    newer.createdAt = QStringLiteral("2025-10-02T06:00:00Z");
    newer.totals = DayMacros();
    newer.totals->kcal = 1800;
    // The older thread is passed first, so the newest-first order has to come from the cache and
    // not from the caller.
    cache.replaceThreads({older, newer});
    EXPECT_EQ(cache.threads(), (QList<HistoryThread>{newer, older}));

    // A thread that cannot be written, and a row whose JSON does not read,
    // come back with their id, day and creation time only.
    HistoryThread unwritable = older;
    // The NaN weight spoils the JSON, but unlike a day state the thread is still stored, through
    // its plain columns.
    unwritable.weightKg = std::numeric_limits<double>::quiet_NaN();
    cache.replaceThreads({unwritable});
    HistoryThread bare;
    bare.id = older.id;
    bare.threadLocalDate = older.threadLocalDate;
    bare.createdAt = older.createdAt;
    EXPECT_EQ(cache.threads(), QList<HistoryThread>{bare});
    // This JSON parses, but its id is a number and not text. The id read back below comes from the
    // row's own column.
    cache.store().replaceThreads({{QStringLiteral("t-x"), QStringLiteral("2025-10-05"),
                                   QStringLiteral("c"), QByteArray("{\"id\":1}"), kAt}});
    ASSERT_EQ(cache.threads().size(), 1);
    EXPECT_EQ(cache.threads().at(0).id, QStringLiteral("t-x"));
    EXPECT_FALSE(cache.threads().at(0).hasOpenPlan);

    // An empty list is a valid replacement and clears the table.
    cache.replaceThreads({});
    EXPECT_TRUE(cache.threads().isEmpty());

    // A replace that fails is logged and keeps the threads there were.
    cache.replaceThreads({older});
    // The trigger refuses just the row named poison. In SQLite, RAISE(ABORT) undoes the failing
    // statement and leaves the earlier ones of the transaction standing, so the replace has to
    // roll back by itself.
    rawExec(QStringLiteral("CREATE TRIGGER poison BEFORE INSERT ON CachedThread "
                           "WHEN NEW.id = 'poison' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    HistoryThread poison = newer;
    poison.id = QStringLiteral("poison");
    LogCapture logs;
    cache.replaceThreads({newer, poison});
    // newer could have been stored on its own. That older alone comes back shows that the removal
    // of the old rows and the inserts succeed or fail together.
    EXPECT_EQ(cache.threads(), QList<HistoryThread>{older});
    ASSERT_EQ(logs.texts(kLog).size(), 1);
    EXPECT_TRUE(logs.texts(kLog).at(0).startsWith(QStringLiteral("replaceThreads failed: ")));
}

TEST_F(LocalCacheTest, MessagesRoundTripInTheirOrderWithEveryKindOfPart) {
    // Reasoning, tool and text parts share this message and the file part is in u1, so one round
    // trip covers the four kinds. The tool part carries both an input and an output.
    const UIMessage assistant = message(
        QStringLiteral("a1"), UIMessage::Role::assistant,
        {UIMessage::Part::reasoning(QStringLiteral("r"), QStringLiteral("thinking"), false),
         UIMessage::Part::tool(
             QStringLiteral("call-1"), QStringLiteral("searchFoods"),
             UIMessage::ToolState::complete(),
             JSONValue::fromObject({{QStringLiteral("query"), JSONValue::fromString("oats")}}),
             JSONValue::fromArray({JSONValue::fromNumber(1.5)})),
         UIMessage::Part::text(QStringLiteral("t"), QStringLiteral("Here you go"))});
    const QList<UIMessage> day = {
        withFile(QStringLiteral("u1"), QStringLiteral("r2://uploads/a.jpg")), assistant,
        text(QStringLiteral("u2"))};
    cache.replaceMessages(day, kDay);
    // A second day is written to show that replacing one day leaves the other alone; the last line
    // of the test relies on it.
    cache.replaceMessages({text(QStringLiteral("other"))}, QStringLiteral("2025-03-09"));
    EXPECT_EQ(cache.messages(kDay), day);

    // u2 before u1 is neither the order of the ids nor that of the earlier write, so the position
    // has to come from the new list. a1 is left out and must be gone.
    cache.replaceMessages({day.at(2), day.at(0)}, kDay);
    EXPECT_EQ(ids(cache.messages(kDay)), (QStringList{"u2", "u1"}));
    cache.replaceMessages({}, kDay);
    EXPECT_TRUE(cache.messages(kDay).isEmpty());
    EXPECT_EQ(ids(cache.messages(QStringLiteral("2025-03-09"))), QStringList{"other"});
}

// A long answer is written into its row as it encodes: the row holds the
// same bytes as any message's, and a long answer that cannot be written
// leaves the day as it was.
TEST_F(LocalCacheTest, ALongAnswerIsStoredAsItsPartsEncode) {
    QString longText;
    // The 35 UTF-16 units repeated here mix multi-byte characters with quotes, a backslash and
    // control characters that JSON has to escape. Such characters therefore fall throughout the
    // text, wherever the writer passes on a piece. The loop stops after 8572 rounds, at 300020
    // units.
    while (longText.size() < 300000)
        longText += QStringLiteral("Käse 🧀 \"quoted\" back\\slash\n\ttab \x01 ");
    // 70000 units are exactly 2000 repetitions, so left() does not cut the emoji's surrogate pair
    // in half. A lone surrogate would not survive the trip through UTF-8.
    const UIMessage answer =
        message(QStringLiteral("a1"), UIMessage::Role::assistant,
                {UIMessage::Part::reasoning(QStringLiteral("r"), longText.left(70000), false),
                 UIMessage::Part::tool(QStringLiteral("call-1"), QStringLiteral("searchFoods"),
                                       UIMessage::ToolState::complete(), std::nullopt,
                                       JSONValue::fromArray({JSONValue::fromNumber(1.5)})),
                 UIMessage::Part::text(QStringLiteral("t"), longText)});
    const QList<UIMessage> day = {text(QStringLiteral("u1")), answer};
    cache.replaceMessages(day, kDay);
    EXPECT_EQ(cache.messages(kDay), day);
    const QList<CachedMessage> rows = cache.store().messages(kDay);
    ASSERT_EQ(rows.size(), 2);
    // The row is compared with the encoder that returns all parts at once: both ways of writing
    // must give identical bytes, not merely JSON with the same meaning.
    EXPECT_EQ(rows.at(1).partsJSON, UIMessage::partsToJson(answer.parts));

    LogCapture logs;
    UIMessage unwritable = answer;
    // The part that cannot be encoded comes last, so the long parts before it have been through
    // the encoder when the failure appears.
    unwritable.parts.append(UIMessage::Part::tool(QStringLiteral("c"), QStringLiteral("t"),
                                                  UIMessage::ToolState::pending(),
                                                  JSONValue::fromNumber(std::nan(""))));
    cache.replaceMessages({unwritable}, kDay);
    // The failed call had a single message to store and the day had two, so anything left half
    // done would show here.
    EXPECT_EQ(cache.messages(kDay), day);
    ASSERT_EQ(logs.texts(kLog).size(), 1);
    EXPECT_TRUE(logs.texts(kLog).at(0).startsWith(QStringLiteral("replaceMessages failed: ")));
}

TEST_F(LocalCacheTest, StoredRowsThatDoNotReadAreSkippedAndOtherRolesReadAsAssistant) {
    const QByteArray parts = UIMessage::partsToJson({UIMessage::Part::text("p", "x")});
    // Rows go in through the store because the cache would not write an unknown part kind or a
    // system role. The number after the parts is the message's position in the day.
    cache.store().replaceMessages(
        kDay, {{QStringLiteral("a"), kDay, QStringLiteral("user"), parts, 0, kAt},
               {QStringLiteral("b"), kDay, QStringLiteral("user"), "[{\"kind\":\"?\"}]", 1, kAt},
               {QStringLiteral("c"), kDay, QStringLiteral("system"), parts, 2, kAt}});
    LogCapture logs;
    const QList<UIMessage> messages = cache.messages(kDay);
    // Row b is valid JSON with an unknown kind. It drops out alone and without a log line, and its
    // neighbours are still returned in order.
    EXPECT_EQ(ids(messages), (QStringList{"a", "c"}));
    EXPECT_EQ(messages.at(0).role, UIMessage::Role::user);
    EXPECT_EQ(messages.at(1).role, UIMessage::Role::assistant);
    EXPECT_TRUE(logs.lines(kLog).isEmpty());
}

TEST_F(LocalCacheTest, AReplaceThatFailsLeavesTheDaysMessagesAsTheyWere) {
    const QList<UIMessage> before = {text(QStringLiteral("a")), text(QStringLiteral("b"))};
    cache.replaceMessages(before, kDay);
    LogCapture logs;

    // A message that cannot be written: nothing of the day changes.
    const UIMessage unwritable =
        message(QStringLiteral("nan"), UIMessage::Role::assistant,
                {UIMessage::Part::tool(QStringLiteral("c"), QStringLiteral("t"),
                                       UIMessage::ToolState::pending(),
                                       JSONValue::fromNumber(std::nan("")))});
    // The message c is fine and stands before the bad one, so it would turn up in the day if
    // messages were kept one by one.
    cache.replaceMessages({text(QStringLiteral("c")), unwritable}, kDay);
    EXPECT_EQ(cache.messages(kDay), before);

    // The store refuses a row halfway: the delete and the rows before it
    // are undone.
    rawExec(QStringLiteral("CREATE TRIGGER poison BEFORE INSERT ON CachedMessage "
                           "WHEN NEW.id = 'poison' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // Here both messages encode, so the failure comes from the database, once c has gone in ahead
    // of poison.
    cache.replaceMessages({text(QStringLiteral("c")), text(QStringLiteral("poison"))}, kDay);
    EXPECT_EQ(cache.messages(kDay), before);

    const QStringList lines = logs.texts(kLog);
    // One line for each failed replace, the encoding failure first.
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("replaceMessages failed: ")));
    // The trigger's own text reaches the log, so the line tells the reason given by the database.
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("injected")));
}

TEST_F(LocalCacheTest, RetainedImageKeysAreTheImagesOfTheSevenNewestMessageDays) {
    const QString images = sandbox.path(QStringLiteral("data/images"));
    // No image is written in this test: the keys follow from the message urls and the folder path
    // alone.
    const QString sentKey = ImageCache::keyForData("jpeg bytes");
    const QString sentUrl = QUrl::fromLocalFile(images + "/" + sentKey + ".jpg").toString();
    // Without messages the answer is an empty set, which is a successful read. It must stay
    // distinct from a failed read, on which eviction is skipped.
    EXPECT_EQ(cache.retainedImageKeys(images), QSet<QString>());

    // Nine days, two more than are retained. The padding turns 1 into 2025-03-01, so the days sort
    // correctly as text.
    for (int d = 1; d <= 9; ++d) {
        const QString day = QStringLiteral("2025-03-%1").arg(d, 2, 10, QChar(u'0'));
        cache.replaceMessages({withFile("old" + day, "r2://day/" + day)}, day);
    }
    // m1 and m2 share a reference and give one key. m3 carries its data in the url and gives none.
    // m4 lies directly in the images folder, so its key is the file name without .jpg. m5 is in
    // another folder and m6 one level too deep, so neither counts, and m7 has no image.
    cache.replaceMessages(
        {withFile(QStringLiteral("m1"), QStringLiteral("r2://a.jpg")),
         withFile(QStringLiteral("m2"), QStringLiteral("r2://a.jpg")),
         withFile(QStringLiteral("m3"), QStringLiteral("data:image/jpeg;base64,AAAA")),
         withFile(QStringLiteral("m4"), sentUrl),
         // Files elsewhere are not the cache's to keep.
         withFile(QStringLiteral("m5"),
                  QUrl::fromLocalFile("/tmp/" + sentKey + "x.jpg").toString()),
         withFile(QStringLiteral("m6"),
                  QUrl::fromLocalFile(images + "/nested/" + sentKey + ".jpg").toString()),
         text(QStringLiteral("m7"))},
        QStringLiteral("2025-03-09"));

    QSet<QString> expected{ImageCache::keyForReference(QStringLiteral("r2://a.jpg")), sentKey};
    // Day 9 was replaced above; days 1 and 2 are older than the seven newest.
    for (int d = 3; d <= 8; ++d)
        expected.insert(ImageCache::keyForReference(
            QStringLiteral("r2://day/2025-03-%1").arg(d, 2, 10, QChar(u'0'))));
    // Eight keys in all: two from day 9 and one from each of the days 3 to 8.
    EXPECT_EQ(cache.retainedImageKeys(images), expected);
}

TEST_F(LocalCacheTest, StartUpEvictionKeepsSentAndDraftedImagesAndSkipsWhenTheCacheCannotBeRead) {
    ImageCache images(sandbox.path(QStringLiteral("data/images")));
    const QString sentKey = ImageCache::keyForData("sent");
    const QString fetchedKey = ImageCache::keyForReference(QStringLiteral("r2://x"));
    // Each image has a different claim: sentKey and fetchedKey are used by the messages stored
    // next, drafted is named by the caller, and stale has none.
    for (const QString& key :
         {sentKey, fetchedKey, QStringLiteral("drafted"), QStringLiteral("stale")})
        await(images.write("x", key));
    // The first message points at the cached file by its local url, the second by the remote
    // reference whose hash is the key. Both forms must protect their image.
    cache.replaceMessages({withFile(QStringLiteral("m1"), images.fileURL(sentKey).toString()),
                           withFile(QStringLiteral("m2"), QStringLiteral("r2://x"))},
                          kDay);

    // Only stale goes. The drafted image appears in no message, so the set passed here is all that
    // holds it.
    EXPECT_EQ(await(evictUnusedImages(cache, images, {QStringLiteral("drafted")})), 1);
    QStringList left = QDir(images.directory()).entryList(QDir::Files);
    left.sort();
    QStringList expected{sentKey + ".jpg", fetchedKey + ".jpg", QStringLiteral("drafted.jpg")};
    expected.sort();
    EXPECT_EQ(left, expected);

    // A store that cannot be read says nothing about what is in use.
    rawExec(QStringLiteral("DROP TABLE CachedMessage"));
    LogCapture logs;
    // No drafts are passed, so if the failed read were taken for an empty set of messages, all
    // three images would go. Instead nothing is removed and the skip is logged.
    EXPECT_EQ(await(evictUnusedImages(cache, images, {})), 0);
    EXPECT_EQ(QDir(images.directory()).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(logs.texts(QStringLiteral("com.kolvane.app.ImageCache"))
                    .contains(QStringLiteral(
                        "image eviction skipped: the cached messages could not be read")));
}

TEST_F(LocalCacheTest, WeightHistoryReadsBackOrAsNone) {
    EXPECT_EQ(cache.loadWeightHistory(), std::nullopt);
    DayState::WeightSample sample;
    sample.weightKg = 81.4;
    sample.loggedAt = QStringLiteral("2025-03-10T07:00:00Z");
    sample.source = QStringLiteral("ble_scale");
    cache.saveWeightHistory({sample});
    EXPECT_EQ(cache.loadWeightHistory(), QList<DayState::WeightSample>{sample});
    // A saved empty list reads back as an empty list, which is not the same as no history at all.
    cache.saveWeightHistory({});
    EXPECT_EQ(cache.loadWeightHistory(), QList<DayState::WeightSample>());

    // One that cannot be written keeps the previous value.
    cache.saveWeightHistory({sample});
    DayState::WeightSample broken = sample;
    // JSON cannot express infinity either. The save is dropped whole, and the history stored just
    // before remains.
    broken.weightKg = std::numeric_limits<double>::infinity();
    cache.saveWeightHistory({broken});
    EXPECT_EQ(cache.loadWeightHistory(), QList<DayState::WeightSample>{sample});

    // A sample with a weight and no time or source does not read, and that makes the whole history
    // none. The next value fails earlier, as an object where a list is expected.
    defaults.setData(LocalCache::weightHistoryKey, R"([{"weightKg":80}])");
    EXPECT_EQ(cache.loadWeightHistory(), std::nullopt);
    defaults.setData(LocalCache::weightHistoryKey, "{}");
    EXPECT_EQ(cache.loadWeightHistory(), std::nullopt);
}

TEST_F(LocalCacheTest, LastSeenMessageIdsAreKeptPerDay) {
    EXPECT_EQ(cache.lastSeenMessageId(kDay), std::nullopt);
    cache.setLastSeenMessageId(QStringLiteral("m1"), kDay);
    // Clearing a day that was never set must not create an entry; the size of 1 below checks this.
    cache.setLastSeenMessageId(std::nullopt, QStringLiteral("2025-03-11"));
    EXPECT_EQ(cache.lastSeenMessageId(kDay), QStringLiteral("m1"));
    EXPECT_EQ(defaults.dictionaryValue(LocalCache::lastSeenMessageIdKey)->size(), 1);

    cache.setLastSeenMessageId(std::nullopt, kDay);
    EXPECT_EQ(cache.lastSeenMessageId(kDay), std::nullopt);
    // Taking out the last entry leaves an empty dictionary under the key. The arrow needs the
    // dictionary to be there.
    EXPECT_TRUE(defaults.dictionaryValue(LocalCache::lastSeenMessageIdKey)->isEmpty());
}

TEST_F(LocalCacheTest, FoodVisibilityIsNoneUntilSetAndKeepsFalse) {
    EXPECT_EQ(cache.foodVisibility(QStringLiteral("f1")), std::nullopt);
    cache.setFoodVisibility(false, QStringLiteral("f1"));
    cache.setFoodVisibility(true, QStringLiteral("f2"));
    // Comparing with the optional tells a stored false from no answer, which a plain truth test
    // would not.
    EXPECT_EQ(cache.foodVisibility(QStringLiteral("f1")), false);
    EXPECT_EQ(cache.foodVisibility(QStringLiteral("f2")), true);
}

TEST_F(LocalCacheTest, OneWrongValueDiscardsTheWholeDictionaryUntilTheNextChange) {
    // A record that would read on its own, so its loss in the first case is due to its neighbour.
    const QByteArray record = R"({"type":"keepMemory","status":"done","at":10})";
    struct Case {
        const char* name;
        QString key;
        QCborMap stored;
        // Each dictionary has its own reader and writer in the cache, so a case brings both as
        // functions and the loop below can treat them alike.
        std::function<bool()> readsEmpty;
        std::function<void()> change;
    };
    // In each case one value is good and one has the wrong type. The text "true" is not accepted
    // as a flag, nor a flag as a message id.
    const QList<Case> cases = {
        {"card actions with one text value",
         LocalCache::cardActionsKey,
         {{QStringLiteral("c1"), record}, {QStringLiteral("c2"), QStringLiteral("text")}},
         [&] { return cache.loadCardActions().isEmpty(); },
         [&] {
             cache.setCardAction(
                 CardActionRecord{
                     QStringLiteral("discarded"), CardActionRecord::Status::done, kAt, {}},
                 QStringLiteral("c3"));
         }},
        {"last seen with one flag",
         LocalCache::lastSeenMessageIdKey,
         {{kDay, QStringLiteral("m1")}, {QStringLiteral("2025-03-11"), true}},
         [&] { return !cache.lastSeenMessageId(kDay).has_value(); },
         [&] { cache.setLastSeenMessageId(QStringLiteral("m9"), QStringLiteral("c3")); }},
        {"visibility with one text value",
         LocalCache::foodVisibilityKey,
         {{QStringLiteral("f1"), true}, {QStringLiteral("f2"), QStringLiteral("true")}},
         [&] { return !cache.foodVisibility(QStringLiteral("f1")).has_value(); },
         [&] { cache.setFoodVisibility(true, QStringLiteral("c3")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setDictionary(c.key, c.stored);
        EXPECT_TRUE(c.readsEmpty());
        c.change();
        // Only the new entry is left. The change started from what was read, which was nothing, so
        // the good entry beside the wrong one goes too.
        EXPECT_EQ(defaults.dictionaryValue(c.key)->keys(),
                  QList<QCborValue>{QCborValue(QStringLiteral("c3"))});

        // Not a dictionary at all reads as empty too.
        defaults.setString(c.key, QStringLiteral("nonsense"));
        EXPECT_TRUE(c.readsEmpty());
    }
}

TEST_F(LocalCacheTest, CardActionsAreStoredAsJsonWithTimesSince2001) {
    // As the stored form has it: seconds since 1 January 2001 UTC.
    QCborMap stored{
        {QStringLiteral("call-1"),
         QByteArray(R"({"type":"commitPlan","status":"done","at":763200000.5,"resultId":"r1"})")},
        {QStringLiteral("call-2"), QByteArray(R"({"type":"x","status":"sideways","at":1})")},
        {QStringLiteral("call-3"), QByteArray("not json")},
    };
    defaults.setDictionary(LocalCache::cardActionsKey, stored);

    const QMap<QString, CardActionRecord> loaded = cache.loadCardActions();
    // call-2 has an unknown status and call-3 is not JSON. Each is skipped by itself, whereas one
    // value of the wrong type would empty the whole dictionary.
    ASSERT_EQ(loaded.keys(), QStringList{QStringLiteral("call-1")});
    // 1 January 2001 is 978307200 seconds after 1970. Adding 763200000.5 gives 1741507200.5, which
    // is 2025-03-09 08:00:00.500 UTC.
    const CardActionRecord expected{
        QStringLiteral("commitPlan"), CardActionRecord::Status::done,
        QDateTime::fromString(QStringLiteral("2025-03-09T08:00:00.500Z"), Qt::ISODateWithMs),
        QStringLiteral("r1")};
    EXPECT_EQ(loaded.value(QStringLiteral("call-1")), expected);

    // Removing an id that has no entry writes the dictionary back as it was.
    cache.setCardAction(std::nullopt, QStringLiteral("absent"));
    // call-2 and call-3 are still there although they did not read: a change works on the stored
    // bytes and carries over entries it cannot decode.
    EXPECT_EQ(*defaults.dictionaryValue(LocalCache::cardActionsKey), stored);

    // 1500 ms past the start of 2001, so the stored time has to be 1.5. The half second also shows
    // that fractions are kept.
    const CardActionRecord pending{QStringLiteral("markEaten"), CardActionRecord::Status::pending,
                                   QDateTime::fromMSecsSinceEpoch(978307200000 + 1500, Qt::UTC),
                                   std::nullopt};
    cache.setCardAction(pending, QStringLiteral("call-4"));
    // The exact bytes are fixed here: the keys stand in alphabetical order, and the missing result
    // id is left out rather than written as null.
    EXPECT_EQ(defaults.dictionaryValue(LocalCache::cardActionsKey)
                  ->value(QStringLiteral("call-4"))
                  .toByteArray(),
              QByteArray(R"({"at":1.5,"status":"pending","type":"markEaten"})"));
    EXPECT_EQ(cache.loadCardActions().value(QStringLiteral("call-4")), pending);

    // A record that cannot be encoded removes the entry.
    cache.setCardAction(
        CardActionRecord{
            QStringLiteral("markEaten"), CardActionRecord::Status::done, QDateTime(), {}},
        QStringLiteral("call-4"));
    EXPECT_FALSE(cache.loadCardActions().contains(QStringLiteral("call-4")));
}

TEST_F(LocalCacheTest, RememberedFoodsListsReadBackOrAsEmpty) {
    EXPECT_TRUE(cache.loadManualAddFoods().isEmpty());
    // lastUsed is free text to the cache: a plain day and a full timestamp both come back as they
    // were.
    const QList<CachedFood> foods = {
        {QStringLiteral("f1"), QStringLiteral("Oats"), 389, 16.9, 66.3, 6.9, kDay},
        {QStringLiteral("f2"), QStringLiteral("Skyr"), 63, 11, 4, 0.2,
         QStringLiteral("2025-03-09T10:00:00Z")},
    };
    cache.saveManualAddFoods(foods);
    EXPECT_EQ(cache.loadManualAddFoods(), foods);

    // One food without its stamp fails the whole list.
    defaults.setData(LocalCache::manualAddFoodsKey,
                     R"([{"foodId":"f1","name":"Oats","kcalPer100g":1,"proteinG":1,"carbsG":1,)"
                     R"("fatG":1,"lastUsed":"x"},{"foodId":"f2","name":"Skyr","kcalPer100g":1,)"
                     R"("proteinG":1,"carbsG":1,"fatG":1}])");
    EXPECT_TRUE(cache.loadManualAddFoods().isEmpty());
    defaults.setString(LocalCache::manualAddFoodsKey, QStringLiteral("[]"));
    EXPECT_TRUE(cache.loadManualAddFoods().isEmpty());

    // Aliases are written straight into the settings here, as text values under text keys.
    defaults.setDictionary(LocalCache::manualAddAliasesKey,
                           {{QStringLiteral("pb"), QStringLiteral("f1")}});
    EXPECT_EQ(cache.loadManualAddAliases(),
              (QMap<QString, QString>{{QStringLiteral("pb"), QStringLiteral("f1")}}));
    // The number 3 is no alias target, and it takes the valid pb entry with it.
    defaults.setDictionary(
        LocalCache::manualAddAliasesKey,
        {{QStringLiteral("pb"), QStringLiteral("f1")}, {QStringLiteral("x"), 3}});
    EXPECT_TRUE(cache.loadManualAddAliases().isEmpty());
}

// Fills every place the wipe clears.
void fillEverything(LocalCache& cache, UserDefaults& defaults) {
    cache.store().replaceMessages(
        kDay, {{QStringLiteral("m1"), kDay, QStringLiteral("user"), "[]", 0, kAt}});
    cache.store().replaceThreads({{QStringLiteral("t1"), kDay, QStringLiteral("x"), {}, kAt}});
    cache.store().upsertDayState({kDay, "{}", kAt});
    cache.setLastSeenMessageId(QStringLiteral("m1"), kDay);
    cache.setCardAction(
        CardActionRecord{QStringLiteral("discarded"), CardActionRecord::Status::done, kAt, {}},
        QStringLiteral("c1"));
    cache.setFoodVisibility(true, QStringLiteral("f1"));
    defaults.setData(LocalCache::weightHistoryKey, "[]");
    cache.saveManualAddFoods({{QStringLiteral("f1"), QStringLiteral("Oats"), 1, 1, 1, 1, kDay}});
    defaults.setDictionary(LocalCache::manualAddAliasesKey,
                           {{QStringLiteral("oat"), QStringLiteral("f1")}});
    // These three values are placeholder bytes that need not decode; the wipe removes them by key.
    for (const QString& key :
         {LocalCache::scalesLocalKey, LocalCache::weighInsOutboxKey, LocalCache::scaleBindingsKey})
        defaults.setData(key, "x");
}

// scaleBindingsKey has to stay last: one test takes the first eight entries with mid(0, 8) to
// leave it out.
const QStringList kWipedKeys = {LocalCache::lastSeenMessageIdKey, LocalCache::cardActionsKey,
                                LocalCache::foodVisibilityKey,    LocalCache::weightHistoryKey,
                                LocalCache::manualAddFoodsKey,    LocalCache::manualAddAliasesKey,
                                LocalCache::scalesLocalKey,       LocalCache::weighInsOutboxKey,
                                LocalCache::scaleBindingsKey};

TEST_F(LocalCacheTest, WipeAllLeavesNothingOfThePreviousAccount) {
    fillEverything(cache, defaults);
    // A setting that is not the cache's own, to show that the wipe removes chosen keys and does
    // not empty the file.
    defaults.setString(QStringLiteral("onboarding.state.v1"), QStringLiteral("kept"));
    // Built after the fill, so that it holds foods in memory. The wipe has to clear that copy as
    // well as the stored one.
    LocalFoodCache foods(&cache, nullptr);
    foods.learnAlias(QStringLiteral("porridge"), QStringLiteral("f1"));
    // Without this check the empty lists after the wipe would prove nothing.
    ASSERT_FALSE(foods.foods().isEmpty());

    LogCapture logs;
    EXPECT_TRUE(cache.wipeAll());

    EXPECT_TRUE(cache.store().messages(kDay).isEmpty());
    EXPECT_TRUE(cache.store().threads().isEmpty());
    EXPECT_EQ(cache.store().dayState(kDay), std::nullopt);
    // Each key is looked up through a new UserDefaults that reads the file again, so the removal
    // must have reached the disk and not just the object in memory. No scale bindings wipe is set
    // here, so the cache removes that key itself.
    for (const QString& key : kWipedKeys)
        EXPECT_FALSE(UserDefaults(defaults.filePath()).contains(key)) << key.toStdString();
    EXPECT_TRUE(defaults.contains(QStringLiteral("onboarding.state.v1")));
    EXPECT_TRUE(foods.foods().isEmpty());
    EXPECT_TRUE(foods.aliases().isEmpty());
    // The flag goes back as well, leaving the food cache as if no seeding had been tried.
    EXPECT_FALSE(foods.seedAttempted());
    EXPECT_TRUE(logs.lines(kLog).isEmpty());
}

TEST_F(LocalCacheTest, AFailingStepOfTheWipeIsReportedAndEveryOtherStepStillRuns) {
    fillEverything(cache, defaults);
    LocalFoodCache foods(&cache, nullptr);
    // A delete trigger fires once for each row, so it needs the message that fillEverything
    // stored. With no rows the delete would succeed.
    rawExec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON CachedMessage "
                           "BEGIN SELECT RAISE(ABORT, 'injected delete failure'); END"));
    int bindingWipes = 0;
    // Once such a function is set, the wipe calls it in place of removing the bindings key.
    // Counting the calls shows that it runs once, even after a failed step.
    cache.setScaleBindingsWipe([&] { ++bindingWipes; });

    LogCapture logs;
    EXPECT_FALSE(cache.wipeAll());

    ASSERT_EQ(logs.texts(kLog).size(), 1);
    EXPECT_TRUE(logs.texts(kLog).at(0).startsWith(QStringLiteral("wipeAll failed: ")));
    EXPECT_TRUE(logs.texts(kLog).at(0).contains(QStringLiteral("injected delete failure")));
    // A failed wipe is logged at the critical level.
    EXPECT_EQ(logs.lines(kLog).at(0).type, QtCriticalMsg);
    // What failed is still there, and said so; the steps after it ran anyway.
    EXPECT_EQ(cache.store().messages(kDay).size(), 1);
    EXPECT_TRUE(cache.store().threads().isEmpty());
    EXPECT_EQ(cache.store().dayState(kDay), std::nullopt);
    // The first eight keys, which leaves out the scale bindings.
    for (const QString& key : kWipedKeys.mid(0, 8))
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
    EXPECT_TRUE(foods.foods().isEmpty());
    EXPECT_EQ(bindingWipes, 1);
    // The scales' own wipe removes their bindings; the cache leaves that key to it.
    EXPECT_TRUE(defaults.contains(LocalCache::scaleBindingsKey));
}

TEST_F(LocalCacheTest, AWipeThatCannotWriteTheSettingsFileIsReportedAsFailed) {
    fillEverything(cache, defaults);
    LogCapture logs;
    // The settings file's folder turns into a file: nothing can be written.
    UserDefaults stuck(sandbox.path(QStringLiteral("stuck/UserDefaults.cbor")));
    // One write while the folder can still be used. Removing the folder and putting a file of the
    // same name in its place then breaks the path under a living object.
    stuck.setBool(QStringLiteral("x"), true);
    QDir(sandbox.path(QStringLiteral("stuck"))).removeRecursively();
    QFile blocker(sandbox.path(QStringLiteral("stuck")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // This value cannot reach the disk, but it gives the wipe a key to remove, and the removal
    // fails for the same reason.
    stuck.setData(LocalCache::weightHistoryKey, "[]");
    // A second cache on the same store file, so the rows filled in through the first are there for
    // it to delete; only the settings differ.
    LocalCache other(storePath(), &stuck, clock);

    EXPECT_FALSE(other.wipeAll());
    // The line names the key that could not be removed. It need only be among those logged, since
    // other keys may fail in the same way.
    EXPECT_TRUE(logs.texts(kLog).contains(
        QStringLiteral("wipeAll failed: cannot remove LocalCache.weightHistory from the settings "
                       "file")));
    // The store is emptied even though the settings part failed, so neither half of the wipe waits
    // on the other.
    EXPECT_TRUE(other.store().messages(kDay).isEmpty());
}

} // namespace
