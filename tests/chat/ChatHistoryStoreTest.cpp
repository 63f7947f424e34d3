/*
 * Checks how the history store merges cached threads, the cached day state and the planned dates
 * into one list of day rows, newest first, and how a refresh replaces the cached threads with the
 * backend's. A test seeds the in-memory storage, makes a store, calls refresh and waits for the
 * load to end before it reads the final rows. Stores made in the same test share the storage, the
 * clock and the reminders, so a second store shows what the first one persisted. Where no route
 * for the threads is registered, the load fails and the rows show the cache alone.
 */
#include "chat/ChatHistoryStore.h"

#include "chat/ChatHistoryReminders.h"
#include "chat/ChatHistoryStorage.h"
#include "day/DayKey.h"
#include "day/DayStateCache.h"
#include "day/DayStateFixture.h"
#include "net/APIClient.h"
#include "platform/Clock.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace {

using DayRow = ChatHistoryStore::DayRow;

// Noon on a fixed local day: the store's today.
const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0));

// Counts from the fixed noon and not from the clock: day(1) stays 2026-03-11 even after a test has
// moved the clock on by a day.
QString day(int offset) {
    return DayKey::offsetDays(offset, noon);
}

// Every thread gets the same creation time, so that time cannot decide between two threads of one
// day.
HistoryThread thread(const QString& id, const QString& date, bool hasOpenPlan = false) {
    HistoryThread t;
    t.id = id;
    t.threadLocalDate = date;
    t.createdAt = QStringLiteral("2025-01-01T00:00:00Z");
    t.hasOpenPlan = hasOpenPlan;
    return t;
}

// A null cursor leaves nextCursor out of the answer.
std::string threadsAnswer(const QList<HistoryThread>& threads, const char* cursor = nullptr) {
    QJsonArray array;
    for (const HistoryThread& t : threads)
        array.append(t.toJson());
    QJsonObject root{{"threads", array}};
    if (cursor)
        root.insert("nextCursor", cursor);
    return QJsonDocument(root).toJson().toStdString();
}

// The kind of each row, newest first: T thread, D today from the day state,
// P planned, _ placeholder.
QString shape(const QList<DayRow>& rows) {
    QStringList parts;
    for (const DayRow& row : rows) {
        // The order of the conditions matters: a future row counts as planned only while it has no
        // thread, so a thread on a future day shows as T.
        QString kind = row.isPlaceholder                        ? "_"
                       : row.isFuture && row.threadId.isEmpty() ? "P"
                       : row.threadId.isEmpty()                 ? "D"
                                                                : "T";
        parts << kind + ":" + row.threadLocalDate;
    }
    return parts.join(' ');
}

// Keeps the arguments of each call in order, so a test can check both what the store reported and
// how often.
class RecordingReminders : public ChatHistoryReminders {
public:
    QCoro::Task<> syncOpenPlanNudge(bool hasOpenPlan, QString dayKey) override {
        calls.append({hasOpenPlan, dayKey});
        co_return;
    }
    QList<std::pair<bool, QString>> calls;
};

class ChatHistoryStoreTest : public ::testing::Test, public BackendFixture {
protected:
    ChatHistoryStoreTest() { signIn(QStringLiteral("tok"), QStringLiteral("u")); }

    // The store gets pointers to the fixture's own members, so it must be gone before the fixture
    // is.
    std::unique_ptr<ChatHistoryStore> makeStore() {
        return std::make_unique<ChatHistoryStore>(&api, &storage, &dayStates, clock, &reminders);
    }

    // Refreshes and lets the load end. Without a route for the threads the
    // load fails, so the rows stay as built from the cache.
    static void refreshed(ChatHistoryStore& store) {
        store.refresh();
        await(store.waitForLoad());
    }

    QStringList storedPlannedDates() {
        const auto data = storage.defaultsData(ChatHistoryStore::plannedDatesKey);
        return data ? JsonReader::parse(*data).read<QList<QString>>() : QStringList{"<none>"};
    }

    LogCapture log;
    ManualClock clock{noon};
    InMemoryChatHistoryStorage storage;
    InMemoryDayStateCache dayStates;
    RecordingReminders reminders;
};

} // namespace

// Gaps are filled only between the oldest past thread and today. The thread two days ahead
// therefore gets no placeholder for the day before it.
TEST_F(ChatHistoryStoreTest, RowsFromTheCache) {
    struct Case {
        const char* name;
        QList<HistoryThread> cached;
        QString expected;
    };
    const Case cases[] = {
        {"nothing cached: today only", {}, "D:" + day(0)},
        {"a thread three days ago: placeholders up to today",
         {thread("t3", day(-3))},
         QStringList{"D:" + day(0), "_:" + day(-1), "_:" + day(-2), "T:" + day(-3)}.join(' ')},
        {"a thread today replaces the today row",
         {thread("t0", day(0)), thread("t1", day(-1))},
         QStringList{"T:" + day(0), "T:" + day(-1)}.join(' ')},
        {"a future thread",
         {thread("tf", day(2))},
         QStringList{"T:" + day(2), "D:" + day(0)}.join(' ')},
    };
    for (const Case& c : cases) {
        storage.replaceThreads(c.cached);
        auto store = makeStore();
        refreshed(*store);
        // The shape shows T for past and future threads alike, which is why the future flag is
        // checked separately below.
        EXPECT_EQ(shape(store->rows()), c.expected) << c.name;
    }

    storage.replaceThreads({thread("tf", day(2))});
    auto store = makeStore();
    refreshed(*store);
    EXPECT_TRUE(store->rows().first().isFuture);
    EXPECT_EQ(store->rows().first().threadId, QStringLiteral("tf"));
    // With no day state cached, the today row is still there but carries no numbers.
    const DayRow today = store->rows().last();
    EXPECT_FALSE(today.isFuture || today.isPlaceholder || today.hasOpenPlan);
    EXPECT_FALSE(today.totals || today.targets || today.weightKg || today.training);
}

TEST_F(ChatHistoryStoreTest, TodayRowTakesTheCachedDayState) {
    const DayState state = JsonReader::parse(dayStateFixtureJson()).read<DayState>();
    // Cached under the fixed today, which is the key the today row is looked up by.
    dayStates.upsertDayState(state, day(0));
    auto store = makeStore();
    refreshed(*store);
    ASSERT_EQ(store->rows().size(), 1);
    const DayRow& row = store->rows().first();
    EXPECT_EQ(row.totals, state.totals);
    EXPECT_EQ(row.targets, state.targets);
    EXPECT_EQ(row.weightKg, 71.4);
    EXPECT_EQ(row.training, state.training);

    // A thread of today wins over the day state.
    HistoryThread today = thread("t0", day(0));
    today.weightKg = 70.0;
    storage.replaceThreads({today});
    refreshed(*store);
    EXPECT_EQ(store->rows().first().weightKg, 70.0);
    // The row is taken whole from the thread. Its missing totals are not filled in from the cached
    // day state.
    EXPECT_FALSE(store->rows().first().totals);
}

TEST_F(ChatHistoryStoreTest, TwoThreadsOfOneDayGiveOneRow) {
    // The in-memory cache keeps the order it was given within a day.
    storage.replaceThreads({thread("first", day(-1)), thread("second", day(-1))});
    auto store = makeStore();
    refreshed(*store);
    ASSERT_EQ(store->rows().size(), 2);
    // The later thread in cache order wins; its row stands at index 1, below today's.
    EXPECT_EQ(store->rows()[1].threadId, QStringLiteral("second"));
}

TEST_F(ChatHistoryStoreTest, PlannedDates) {
    auto store = makeStore();
    QSignalSpy plannedChanged(store.get(), &ChatHistoryStore::plannedDatesChanged);
    // Today and past days are refused without a signal and without a write to storage.
    EXPECT_FALSE(store->addPlannedDate(day(0)));
    EXPECT_FALSE(store->addPlannedDate(day(-1)));
    EXPECT_EQ(plannedChanged.count(), 0);
    EXPECT_EQ(storedPlannedDates(), QStringList{"<none>"});

    // Added as day 3 and then day 1, yet stored in ascending order, while the rows list the newest
    // day first.
    EXPECT_TRUE(store->addPlannedDate(day(3)));
    EXPECT_TRUE(store->addPlannedDate(day(1)));
    EXPECT_EQ(storedPlannedDates(), (QStringList{day(1), day(3)}));
    EXPECT_EQ(shape(store->rows()),
              QStringList({"P:" + day(3), "P:" + day(1), "D:" + day(0)}).join(' '));
    // False means that the set did not grow, not that no signal was sent.
    EXPECT_FALSE(store->addPlannedDate(day(1)));
    EXPECT_EQ(plannedChanged.count(), 3); // the repeated day is announced too

    // A new store reads them back; a thread for a planned day retires the plan.
    storage.replaceThreads({thread("t3", day(3))});
    auto next = makeStore();
    // The planned dates are read when the store is made, so both are still present here. The
    // refresh below drops day 3, which now has a thread, and writes the shorter list back.
    EXPECT_EQ(next->plannedDates(), (QSet<QString>{day(1), day(3)}));
    refreshed(*next);
    EXPECT_EQ(next->plannedDates(), QSet<QString>{day(1)});
    EXPECT_EQ(storedPlannedDates(), QStringList{day(1)});
    EXPECT_EQ(shape(next->rows()),
              QStringList({"T:" + day(3), "P:" + day(1), "D:" + day(0)}).join(' '));
}

// Today is the clock's: once it passes midnight, the planned day that came
// is no longer ahead and leaves, and the today row moves to it.
TEST_F(ChatHistoryStoreTest, TodayFollowsTheClock) {
    auto store = makeStore();
    ASSERT_TRUE(store->addPlannedDate(day(1)));
    ASSERT_TRUE(store->addPlannedDate(day(2)));
    EXPECT_EQ(store->todayKey(), day(0));

    // One full day, from noon to noon. todayKey follows at once, while the planned date that has
    // arrived leaves only with the refresh.
    clock.advance(24 * 60 * 60 * 1000);
    EXPECT_EQ(store->todayKey(), day(1));
    EXPECT_FALSE(store->addPlannedDate(day(1)));
    refreshed(*store);
    EXPECT_EQ(store->plannedDates(), QSet<QString>{day(2)});
    EXPECT_EQ(shape(store->rows()), QStringList({"P:" + day(2), "D:" + day(1)}).join(' '));
}

TEST_F(ChatHistoryStoreTest, StoredPlannedDatesThatHavePassedOrDoNotReadAreDropped) {
    // One past day, today and one future day: just the future day survives, since today no longer
    // counts as planned. The shortened list is also saved.
    storage.setDefaultsData(ChatHistoryStore::plannedDatesKey,
                            JsonWriter::encode(QJsonArray{day(-1), day(0), day(2)}));
    auto store = makeStore();
    refreshed(*store);
    EXPECT_EQ(store->plannedDates(), QSet<QString>{day(2)});
    EXPECT_EQ(storedPlannedDates(), QStringList{day(2)});

    // One entry of the wrong type voids the whole list: the second sample holds a date and a
    // number, and the date is not kept either.
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray(R"(["2030-01-01",3])"), QByteArray(R"({"a":1})")}) {
        storage.setDefaultsData(ChatHistoryStore::plannedDatesKey, bad);
        EXPECT_TRUE(makeStore()->plannedDates().isEmpty()) << bad.constData();
    }
}

TEST_F(ChatHistoryStoreTest, ABogusEarlyDateBuildsABoundedList) {
    // Filling every day back to year 1 would make hundreds of thousands of rows, so the filling
    // has a limit.
    storage.replaceThreads({thread("old", QStringLiteral("0001-01-01")), thread("t", day(-2))});
    auto store = makeStore();
    refreshed(*store);
    const QList<DayRow> rows = store->rows();
    EXPECT_EQ(rows.size(),
              ChatHistoryStore::maxPlaceholderDays + 2); // the span, today and the old thread
    EXPECT_EQ(rows.last().threadLocalDate, QStringLiteral("0001-01-01"));
    EXPECT_EQ(rows.last().threadId, QStringLiteral("old"));
    // The row above the old thread is the last filled day, so the list jumps straight from the
    // limit to year 1.
    EXPECT_EQ(rows[rows.size() - 2].threadLocalDate, day(-ChatHistoryStore::maxPlaceholderDays));

    // A day key that does not parse stops the filling; the rows are built anyway.
    storage.replaceThreads({thread("bad", QStringLiteral("someday")), thread("t", day(-2))});
    refreshed(*store);
    // The unreadable key comes first, as it does when keys are compared as text in descending
    // order, since "s" follows "2". The gap between today and the readable thread is still filled.
    EXPECT_EQ(shape(store->rows()),
              QStringList({"T:someday", "D:" + day(0), "_:" + day(-1), "T:" + day(-2)}).join(' '));
}

TEST_F(ChatHistoryStoreTest, RefreshLoadsCachesAndTellsTheReminders) {
    storage.replaceThreads({thread("cached", day(-1))});
    backend.on("GET", "/api/chat/threads",
               FakeBackend::Response::json(
                   200, threadsAnswer({thread("t0", day(0), true), thread("t2", day(-2))}, "c2")));
    auto store = makeStore();
    QSignalSpy refreshing(store.get(), &ChatHistoryStore::isRefreshingChanged);
    store->refresh();
    EXPECT_TRUE(store->isRefreshing());
    // The rows come from the cache before refresh returns, while the load is still running.
    EXPECT_EQ(shape(store->rows()), QStringList({"D:" + day(0), "T:" + day(-1)}).join(' '));

    await(store->waitForLoad());
    EXPECT_FALSE(store->isRefreshing());
    // One signal for the start of the load and one for its end.
    EXPECT_EQ(refreshing.count(), 2);
    EXPECT_EQ(shape(store->rows()),
              QStringList({"T:" + day(0), "_:" + day(-1), "T:" + day(-2)}).join(' '));
    // The answer replaces the cache and is not merged into it: the thread "cached" is gone, and
    // its day has become a placeholder.
    EXPECT_EQ(storage.threads().size(), 2);
    EXPECT_EQ(store->nextCursor(), QStringLiteral("c2"));
    // The open plan of today's thread is what the reminders are told, once and with today's key.
    EXPECT_EQ(reminders.calls, (QList<std::pair<bool, QString>>{{true, day(0)}}));
    EXPECT_EQ(backend.requests().front().target, "/api/chat/threads");
    EXPECT_EQ(backend.requests().front().header("Authorization"), "Bearer tok");
}

TEST_F(ChatHistoryStoreTest, AFailedLoadKeepsTheCachedRows) {
    storage.replaceThreads({thread("cached", day(-1))});
    // A rejected session is handled like a server error here: the rows, the storage and the
    // missing cursor all stay as they were.
    for (int status : {500, 401}) {
        backend.on("GET", "/api/chat/threads", FakeBackend::Response::json(status, "{}"));
        auto store = makeStore();
        store->refresh();
        const QList<DayRow> fromCache = store->rows();
        await(store->waitForLoad());
        EXPECT_FALSE(store->isRefreshing()) << status;
        EXPECT_EQ(store->rows(), fromCache) << status;
        EXPECT_EQ(store->nextCursor(), std::nullopt) << status;
        EXPECT_EQ(storage.threads().first().id, QStringLiteral("cached")) << status;
    }
    // After a failed load the open plan is unknown, so the reminders are not told anything.
    EXPECT_TRUE(reminders.calls.isEmpty());
    const QStringList lines = log.texts(QStringLiteral("com.kolvane.app.ChatHistory"));
    // One line for each of the two failed loads.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("threads load failed: ")));
}

TEST_F(ChatHistoryStoreTest, ALaterRefreshSupersedesTheRunningLoad) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    const std::string slowAnswer = threadsAnswer({thread("stale", day(-1))});
    const std::string fastAnswer = threadsAnswer({thread("fresh", day(-1))});
    backend.on("GET", "/api/chat/threads", [=](const FakeBackend::Request&) {
        if (++*calls == 1) {
            // Long enough for the second request to be answered first.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return FakeBackend::Response::json(200, slowAnswer);
        }
        return FakeBackend::Response::json(200, fastAnswer);
    });
    auto store = makeStore();
    store->refresh();
    // The first request must have reached the handler before the second starts; otherwise the
    // fresh load could be the one that gets the slow answer.
    ASSERT_TRUE(waitUntil([&] { return calls->load() == 1; }));
    store->refresh();
    await(store->waitForLoad());
    EXPECT_EQ(store->rows()[1].threadId, QStringLiteral("fresh"));
    // The first answer arrives later and changes nothing.
    QTest::qWait(600);
    // The wait of 600 ms outlasts the 400 ms delay, so the stale answer has had time to arrive by
    // now.
    EXPECT_EQ(store->rows()[1].threadId, QStringLiteral("fresh"));
    EXPECT_EQ(storage.threads().first().id, QStringLiteral("fresh"));
    EXPECT_FALSE(store->isRefreshing());
    // The superseded load told the reminders nothing either.
    EXPECT_EQ(reminders.calls.size(), 1);
}
