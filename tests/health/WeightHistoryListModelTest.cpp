/*
 * Runs the weigh-in list against a fake backend to check its rows, its growing window, selection,
 * the offer to Health and removal. One route serves two kinds of request: a body with "limit"
 * reads the history into the store, and one with "localDate" reads a single day when it is opened.
 * An opened day shows the store's samples until its own fetch answers, and that answer then
 * replaces them. Fetches finish after the call that starts them, so the tests poll with waitUntil
 * before they look at the result.
 */
#include "health/WeightHistoryListModel.h"

#include "cache/LocalCache.h"
#include "day/DayKey.h"
#include "day/DayScreenWorld.h"
#include "health/HealthKitService.h"
#include "health/WeightHealthPushModel.h"
#include "health/WeightHistoryStore.h"
#include "net/RestMutationSignal.h"
#include "platform/HealthStore.h"
#include "support/Await.h"
#include "support/Gate.h"
#include "support/LogCapture.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

// The weigh-in history list over the real history store, the real client and
// the fake backend, with a clock that stands at local noon.

namespace {

const std::string kHistory = "/api/tools/get-weight-history";
const std::string kDelete = "/api/tools/delete-weight";

// loggedAt is when the weight was taken and createdAt when it was recorded. They are separate
// because the list sorts by createdAt where there is one and by loggedAt otherwise. Both are plain
// strings, so a test can pass a time that does not parse.
DayState::WeightSample weighIn(const std::optional<QString>& id, double kg, const QString& loggedAt,
                               const std::optional<QString>& createdAt = std::nullopt) {
    DayState::WeightSample s;
    s.id = id;
    s.weightKg = kg;
    s.loggedAt = loggedAt;
    s.createdAt = createdAt;
    return s;
}

std::string array(const QList<DayState::WeightSample>& samples) {
    QJsonArray list;
    for (const auto& s : samples)
        list.append(s.toJson());
    return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();
}

QStringList ids(const WeightHistoryListModel& model) {
    QStringList out;
    for (const auto& item : model.items())
        out << item.id;
    return out;
}

// The members are built in the order they stand here, and later ones take pointers to earlier
// ones: history needs localCache, and health needs healthStore. Keep that order when adding one.
struct ListWorld : DayScreenWorld {
    LocalCache localCache{sandbox.path("data/LocalCache.store"), &defaults, clock};
    WeightHistoryStore history{&api, &localCache};
    RestMutationSignal listMutations;
    UnavailableHealthStore healthStore;
    HealthKitService health{&healthStore};

    ListWorld() {
        // Until a test says otherwise, both kinds of history request get an empty list.
        backend.on("POST", kHistory, FakeBackend::Response::json(200, "[]"));
        serve(DayJson::day(today()));
    }

    // An instant of the local day `days` from today, at `time`.
    QString at(int days, const QString& time = QStringLiteral("08:00")) const {
        // The day is counted from the world's clock in local time, and only the finished instant
        // is turned into UTC. An early local hour can therefore carry the UTC date of the day
        // before, although the list still files it under the local day.
        const QDate day = clock.now().toLocalTime().date().addDays(days);
        return QDateTime(day, QTime::fromString(time, QStringLiteral("HH:mm")))
            .toUTC()
            .toString(Qt::ISODate);
    }
    QDate day(int days) const { return clock.now().toLocalTime().date().addDays(days); }

    std::unique_ptr<WeightHistoryListModel> makeList(WeightRange range) {
        WeightHistoryListModel::Services services{&api,           &history, &dayState,
                                                  &listMutations, &health,  &clock};
        return std::make_unique<WeightHistoryListModel>(services, range);
    }
    // The history store holds these, as if from a refresh.
    void storeHistory(const QList<DayState::WeightSample>& samples) {
        // This answer stays registered after the refresh, so a day opened later gets the same full
        // list unless serveDay replaces it.
        backend.on("POST", kHistory, FakeBackend::Response::json(200, array(samples)));
        await(history.refresh());
    }
    // One day's answer of the per-day fetch.
    void serveDay(std::function<FakeBackend::Response(const QString& localDate)> answer) {
        // Replaces what storeHistory registered. Samples already in the store stay there, but a
        // later refresh of the history would read an empty list, so call storeHistory first when
        // both are needed.
        backend.on("POST", kHistory, [answer](const FakeBackend::Request& request) {
            const QJsonObject body = QJsonDocument::fromJson(request.bodyBytes()).object();
            if (body.contains(QStringLiteral("limit")))
                return FakeBackend::Response::json(200, "[]");
            return answer(body.value(QStringLiteral("localDate")).toString());
        });
    }
};

} // namespace

TEST(WeightHistoryListModelTest, ListsEveryDayOfTheWindowNewestFirstWithOpenedDaysWeighIns) {
    ListWorld world;
    // Sorted by recording time, the samples of two days ago are c (recorded today at 09:00, though
    // weighed at 06:00), the one from 21:00, the one from 09:00, and a from 07:00. The two without
    // an id therefore stand at places 1 and 2, counted from 0, which is where their keys below
    // come from.
    world.storeHistory({weighIn("a", 80.1, world.at(-2, "07:00")),
                        weighIn(std::nullopt, 80.4, world.at(-2, "21:00")),
                        weighIn("c", 80.0, world.at(-2, "06:00"), world.at(0, "09:00")),
                        weighIn(std::nullopt, 81.0, world.at(-2, "09:00")),
                        weighIn("bad", 79.0, "2025-03-01 07:30")});
    auto list = world.makeList(WeightRange::week);
    // Checks the model's signals against its rows on each change and aborts the test run at the
    // first mismatch.
    QAbstractItemModelTester tester(list.get(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(list->rowCount(), 7);
    EXPECT_EQ(list->item(0).id, "day-" + DayKey::fromDate(world.day(0)));
    EXPECT_EQ(list->item(6).id, "day-" + DayKey::fromDate(world.day(-6)));
    // The day row's summary is the day's newest weigh-in by recording time.
    EXPECT_EQ(list->item(2).sample->id, "c");
    EXPECT_FALSE(list->item(1).sample.has_value());

    // Opened and never fetched: the store's group, newest first; a weigh-in
    // without an id is keyed by its day and place.
    world.serveDay([](const QString&) { return FakeBackend::Response::json(500, "{}"); });
    // Set up before the day is opened so that the failure is not logged unseen.
    LogCapture logs;
    list->toggleDay(world.day(-2));
    const QString key = DayKey::fromDate(world.day(-2));
    // Read straight after the toggle, with no waiting: the store's group is listed at once. Row 2
    // is the day itself and its four weigh-ins follow it.
    EXPECT_EQ(ids(*list).mid(2, 5),
              (QStringList{"day-" + key, "c", "entry-" + key + "-1", "entry-" + key + "-2", "a"}));
    // A failed fetch leaves the rows as they were, so the log line is the only sign here that it
    // has ended.
    ASSERT_TRUE(waitUntil([&] {
        return logs.texts("com.kolvane.app.WeightHistory")
            .value(0)
            .startsWith("day weigh-in fetch failed: ");
    }));
    EXPECT_EQ(list->rowCount(), 11); // a failed fetch changes nothing

    // A fetch that answers nothing leaves an empty day, whatever the store has.
    world.serveDay([](const QString&) { return FakeBackend::Response::json(200, "[]"); });
    list->toggleDay(world.day(-2)); // closes, fetches nothing
    EXPECT_EQ(list->rowCount(), 7);
    list->toggleDay(world.day(-2));
    // Seven days and one row that says the day is empty. The store still holds four samples for
    // it, which shows that an empty answer is kept apart from a missing one.
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 8; }));
    EXPECT_EQ(list->item(3).id, "empty-" + key);
    EXPECT_EQ(list->item(3).kind, WeightHistoryListModel::Kind::entriesEmpty);
    const auto requests = world.requestsTo(kHistory);
    EXPECT_EQ(DayScreenWorld::bodyOf(requests.back()), (QJsonObject{{"localDate", key}}));
}

TEST(WeightHistoryListModelTest, FetchedWeighInsAreSortedByRecordingTimeKeepingTiesInOrder) {
    ListWorld world;
    auto list = world.makeList(WeightRange::week);
    // "late" was weighed an hour before "early" but recorded at 10:00, so it comes first. "x" and
    // "y" have no readable time and go to the end, in the order the backend sent them, although
    // "x" was sent first of all.
    world.serveDay([&](const QString&) {
        return FakeBackend::Response::json(
            200, array({weighIn("x", 80, "nope"), weighIn("early", 80, world.at(-1, "06:00")),
                        weighIn("y", 80, "nope"),
                        weighIn("late", 80, world.at(-1, "05:00"), world.at(-1, "10:00"))}));
    });
    list->toggleDay(world.day(-1));
    // Seven days and four weigh-ins. The opened day is row 1, so its entries are rows 2 to 5,
    // while their index counts from 0 within the day.
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 11; }));
    EXPECT_EQ(ids(*list).mid(2, 4), (QStringList{"late", "early", "x", "y"}));
    EXPECT_EQ(list->item(2).index, 0);
    EXPECT_EQ(list->item(5).index, 3);
}

TEST(WeightHistoryListModelTest, TheWindowOnlyGrowsWithTheRangeScrollingAndJumps) {
    ListWorld world;
    auto list = world.makeList(WeightRange::threeMonths);
    EXPECT_EQ(list->windowDays(), 90);
    // A shorter range does not take days away again.
    list->setRange(WeightRange::week);
    EXPECT_EQ(list->windowDays(), 90);
    auto week = world.makeList(WeightRange::week);
    week->setRange(WeightRange::month);
    EXPECT_EQ(week->rowCount(), 30);

    // Scrolling to the end grows it only while older weigh-ins exist.
    auto month = world.makeList(WeightRange::month);
    // With no day opened, row and day offset are the same, so 29 is the oldest of the 30 rows.
    month->extendWindowIfNeeded(29);
    EXPECT_EQ(month->windowDays(), 30); // no history
    world.storeHistory({weighIn("old", 82, world.at(-200)), weighIn("new", 80, world.at(0))});
    month->extendWindowIfNeeded(28); // not the oldest row
    EXPECT_EQ(month->windowDays(), 30);
    QList<int> windows;
    // Scrolls to the last row again and again until the window stops growing. The oldest weigh-in
    // is 200 days back, so 180 days don't reach it and 210 do, and there the growth ends.
    while (true) {
        const int before = month->windowDays();
        month->extendWindowIfNeeded(month->rowCount() - 1);
        if (month->windowDays() == before)
            break;
        windows << month->windowDays();
    }
    EXPECT_EQ(windows, (QList<int>{60, 90, 120, 150, 180, 210}));

    // A jump 45 days back lists the day with 30 more; a nearer one does not grow.
    auto jump = world.makeList(WeightRange::month);
    world.serveDay([](const QString&) { return FakeBackend::Response::json(200, "[]"); });
    // The window becomes 45 + 1 + 30 = 76 days: the days back, today itself and the 30 more. The
    // row returned belongs to the day asked for, which is opened as well.
    const int row = jump->focus(world.day(-45));
    EXPECT_EQ(jump->windowDays(), 76);
    EXPECT_EQ(jump->item(row).id, "day-" + DayKey::fromDate(world.day(-45)));
    EXPECT_TRUE(jump->expanded().contains(DayKey::fromDate(world.day(-45))));
    jump->focus(world.day(-5));
    EXPECT_EQ(jump->windowDays(), 76);
    EXPECT_EQ(jump->focus(world.day(3)), -1); // a future day is opened, not listed
    EXPECT_EQ(jump->windowDays(), 76);
    // Each jump fetches its day, an opened one included.
    QStringList fetched;
    // The fetches run in the background, so this polls until three have arrived. The list is
    // cleared on each try because the lambda collects the requests from the start each time.
    ASSERT_TRUE(waitUntil([&] {
        fetched.clear();
        for (const auto& request : world.requestsTo(kHistory)) {
            if (const QJsonObject body = DayScreenWorld::bodyOf(request);
                body.contains("localDate"))
                fetched << body.value("localDate").toString();
        }
        return fetched.size() >= 3;
    }));
    // The order in which the three fetches reach the backend is not part of the rule, so both
    // sides are compared sorted. The expected keys already run from oldest to newest, which is
    // also their order as text.
    fetched.sort();
    EXPECT_EQ(fetched,
              (QStringList{DayKey::fromDate(world.day(-45)), DayKey::fromDate(world.day(-5)),
                           DayKey::fromDate(world.day(3))}));

    // The cap.
    auto far = world.makeList(WeightRange::month);
    // By the rule above this would need 990 + 1 + 30 = 1021 days, and the window stops at the
    // maximum instead.
    far->focus(world.day(-990));
    EXPECT_EQ(far->windowDays(), WeightHistoryListModel::maxWindowDays);
}

TEST(WeightHistoryListModelTest, ChangesMoveRowsOneByOneAndNeverResetTheList) {
    ListWorld world;
    world.storeHistory({weighIn("a", 80, world.at(-1)), weighIn("b", 81, world.at(-3))});
    auto list = world.makeList(WeightRange::month);
    QAbstractItemModelTester tester(list.get(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A reset would make a view lose its scroll position, so the count must still be 0 after all
    // the changes below.
    QSignalSpy resets(list.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(list.get(), &QAbstractItemModel::rowsInserted);
    // The same weigh-in is served for whichever day is asked, but with a time that lies in that
    // day: 900 days back for the jump, yesterday for the toggle.
    world.serveDay([&](const QString& day) {
        return FakeBackend::Response::json(
            200, array({weighIn("far", 83,
                                DayKey::fromDate(world.day(-900)) == day ? world.at(-900)
                                                                         : world.at(-1))}));
    });
    list->focus(world.day(-900));
    // The jump lists 900 + 1 + 30 = 931 days.
    EXPECT_EQ(list->rowCount(), 931 + 1); // the opened day's empty row until its answer
    ASSERT_TRUE(waitUntil([&] { return list->rowOf("far") >= 0; }));
    list->toggleDay(world.day(-1));
    // The new history lacks "a", so the refresh takes a sample away while the list is showing.
    world.storeHistory({weighIn("b", 81, world.at(-3))});
    list->setRange(WeightRange::threeMonths);
    list->beginSelection("far");
    list->cancelSelection();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(inserted.count(), 2);
}

TEST(WeightHistoryListModelTest, AHistoryChangeElsewhereRefreshesTheStore) {
    ListWorld world;
    auto list = world.makeList(WeightRange::week);
    // Counted after the list is made, so requests from its construction don't matter and the bump
    // must add exactly one.
    const auto before = world.requestsTo(kHistory).size();
    world.listMutations.bump();
    ASSERT_TRUE(waitUntil([&] { return world.requestsTo(kHistory).size() == before + 1; }));
    // Only "limit" in the body means that the whole history was read, not a single day.
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo(kHistory).back()).keys(),
              QStringList{"limit"});
}

TEST(WeightHistoryListModelTest, SelectionTogglesOnlyInSelectionMode) {
    ListWorld world;
    auto list = world.makeList(WeightRange::week);
    // Before selection mode starts, a toggle is ignored.
    list->toggleSelected("a");
    EXPECT_TRUE(list->selected().isEmpty());
    list->beginSelection("a");
    EXPECT_TRUE(list->selectionMode());
    // Selects b next to a, and the two toggles after it take both out again.
    list->toggleSelected("b");
    list->toggleSelected("a");
    list->toggleSelected("b");
    EXPECT_TRUE(list->selectionMode()); // the last one deselected keeps the mode
    EXPECT_TRUE(list->selected().isEmpty());
    list->beginSelection("c");
    list->cancelSelection();
    EXPECT_FALSE(list->selectionMode());
    EXPECT_TRUE(list->selected().isEmpty());
}

TEST(WeightHistoryListModelTest, HealthOffersTheWeighInAtItsTimeOrNow) {
    ListWorld world;
    auto list = world.makeList(WeightRange::week);
    world.serveDay([&](const QString&) {
        // The second sample has neither an id nor a readable time. It sorts to the end, so its row
        // is keyed with place 1, and the offer falls back to the id "row" and the clock's current
        // time.
        return FakeBackend::Response::json(200, array({weighIn("a", 72.456, world.at(0, "07:15")),
                                                       weighIn(std::nullopt, 71, "garbled")}));
    });
    list->toggleDay(world.day(0));
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 9; }));
    QSignalSpy changed(list.get(), &WeightHistoryListModel::pushTargetChanged);
    list->offerToHealth(list->rowOf("a"));
    EXPECT_EQ(list->pushTarget(),
              (WeightPushTarget{"a", 72.456, *parseWeightDate(world.at(0, "07:15"))}));
    // Made without a parent, so the unique_ptr is what deletes it.
    std::unique_ptr<WeightHealthPushModel> push(list->makePushModel(nullptr));
    ASSERT_TRUE(push);
    EXPECT_EQ(push->weightText(), "72.46");
    list->offerToHealth(list->rowOf("entry-" + DayKey::fromDate(world.day(0)) + "-1"));
    EXPECT_EQ(list->pushTarget(), (WeightPushTarget{"row", 71, world.clock.now()}));
    list->clearPushTarget();
    // Two offers and the clearing make three signals.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(list->pushTarget().has_value());
}

namespace {

// A sample without an id shows as "-", so that it still counts in a comparison.
QStringList historyIds(const WeightHistoryStore& store) {
    QStringList out;
    for (const auto& s : store.history())
        out << s.id.value_or("-");
    return out;
}

// The removal's requests, in the order sent: "delete", "history", "day <key>"
// and "day-state".
QStringList trail(const ListWorld& world) {
    // Requests on other routes are skipped, so the expected lists need to name only these four
    // kinds.
    QStringList out;
    for (const auto& request : world.backend.requests()) {
        if (request.path == kDelete) {
            out << QStringLiteral("delete");
        } else if (request.path == kHistory) {
            const QJsonObject body = DayScreenWorld::bodyOf(request);
            out << (body.contains("limit") ? QStringLiteral("history")
                                           : "day " + body.value("localDate").toString());
        } else if (request.path == "/api/chat/day-state") {
            out << QStringLiteral("day-state");
        }
    }
    return out;
}

} // namespace

TEST(WeightHistoryListModelTest, RemovingDropsAtOnceThenDeletesAndReloadsEverythingInOrder) {
    ListWorld world;
    const QList<DayState::WeightSample> day{weighIn("a", 80, world.at(-1, "07:00")),
                                            weighIn("b", 81, world.at(-1, "06:00")),
                                            weighIn(std::nullopt, 82, world.at(-1, "05:00"))};
    world.storeHistory(day);
    auto list = world.makeList(WeightRange::week);
    world.serveDay([&](const QString&) { return FakeBackend::Response::json(200, array(day)); });
    list->toggleDay(world.day(-1));
    // The day's own fetch must have answered before the history route is changed below; otherwise
    // its answer could arrive in the middle of the removal.
    ASSERT_TRUE(waitUntil([&] { return list->dayEntries().size() == 1; }));

    Gate deleted;
    // The gate holds back the delete's answer, which gives the test time to look at the list while
    // the removal is still running. The handler waits while the test goes on, so what it captures
    // must outlive the request.
    world.backend.on("POST", kDelete, [&](const FakeBackend::Request&) {
        deleted.wait();
        return FakeBackend::Response::json(200, R"({"ok":true,"deletedIds":["a"]})");
    });
    // From here the backend no longer has "a". This handler answers both the history refresh and
    // the day's fetch, and so takes the place of the one from serveDay.
    world.backend.on("POST", kHistory, [&](const FakeBackend::Request&) {
        return FakeBackend::Response::json(200, array(day.mid(1)));
    });
    // Drops the requests made while setting up, so the trail begins with the delete.
    world.backend.forgetRequests();
    // The call runs as far as the delete request before it returns, so the checks that follow need
    // no waiting.
    OwnedTask removal = list->removeWeighIns({"a"});
    // Gone at once, here and in the store; a weigh-in without an id stays.
    EXPECT_TRUE(list->busy());
    EXPECT_EQ(historyIds(world.history), (QStringList{"b", "-"}));
    EXPECT_EQ(list->dayEntries().first().size(), 2);
    EXPECT_EQ(list->rowOf("a"), -1);
    EXPECT_FALSE(list->selectionMode());
    deleted.open();
    ASSERT_TRUE(waitUntil([&] { return !list->busy(); }));
    EXPECT_FALSE(list->errorText().has_value());
    ASSERT_TRUE(waitUntil([&] { return trail(world).size() == 4; })); // the day loads on its own
    EXPECT_EQ(trail(world), (QStringList{"delete", "history",
                                         "day " + DayKey::fromDate(world.day(-1)), "day-state"}));
    // The ids go out together in one request. Single deletes follow only when this one fails, as
    // the next test shows.
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo(kDelete).at(0)),
              (QJsonObject{{"ids", QJsonArray{"a"}}}));
    // No day was loaded: the reload is of today.
    EXPECT_EQ(world.dayState.loadedDate(), world.today());
}

TEST(WeightHistoryListModelTest, AFailedRemovalSaysSoAndTheReloadsBringTheWeighInBack) {
    struct Case {
        const char* name;
        QStringList ids;
        const char* failing; // the single request that fails
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"one fails", {"a"}, "a", "Couldn't remove that. Try again."},
        {"the middle of three fails", {"a", "b", "c"}, "b", "Couldn't remove those. Try again."},
        {"all go", {"a", "b"}, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListWorld world;
        const QList<DayState::WeightSample> all{weighIn("a", 80, world.at(-1, "07:00")),
                                                weighIn("b", 81, world.at(-2)),
                                                weighIn("c", 82, world.at(-3))};
        world.storeHistory(all);
        auto list = world.makeList(WeightRange::week);
        const QString failing = c.failing;
        // The request for all ids, recognised by "ids", is refused with 500, which makes the list
        // send one delete with "id" for each weigh-in. The failing one is answered with status 200
        // and an error member, and that has to count as a failure too.
        world.backend.on("POST", kDelete, [failing](const FakeBackend::Request& request) {
            const QJsonObject body = QJsonDocument::fromJson(request.bodyBytes()).object();
            if (body.contains("ids"))
                return FakeBackend::Response::json(500, "{}");
            return FakeBackend::Response::json(
                200, body.value("id").toString() == failing ? R"({"error":"locked"})" : "{}");
        });
        // What the backend still has afterwards: the samples nobody asked to remove and the one
        // whose delete failed. With a, b and c asked for and b failing, that is b alone; with only
        // a asked for and failing, it is all three.
        QList<DayState::WeightSample> kept;
        for (const auto& s : all) {
            if (*s.id == failing || !c.ids.contains(*s.id))
                kept << s;
        }
        world.backend.on("POST", kHistory, FakeBackend::Response::json(200, array(kept)));
        // Starts in selection mode, so that the check for its end below has something to show.
        list->beginSelection(c.ids.first());
        await(list->removeWeighIns(c.ids));
        EXPECT_EQ(list->errorText(), c.message);
        // One request for all ids and then one for each, so three ids make four. A failure in the
        // middle does not stop the ones after it.
        EXPECT_EQ(world.requestsTo(kDelete).size(), 1 + c.ids.size()); // every single one is sent
        // The samples were dropped at the start, so the failed one is here again only because the
        // reload put it back.
        EXPECT_EQ(world.history.history(), kept);
        EXPECT_FALSE(list->selectionMode()); // a failure does not select again
        EXPECT_FALSE(list->busy());
    }
}

TEST(WeightHistoryListModelTest, ARemovalWhileAnotherRunsOrOfNothingDoesNothing) {
    ListWorld world;
    world.storeHistory({weighIn("a", 80, world.at(-1)), weighIn("b", 81, world.at(-2))});
    auto list = world.makeList(WeightRange::week);
    // An empty list of ids returns without becoming busy and without a request.
    await(list->removeWeighIns({}));
    EXPECT_FALSE(list->busy());
    EXPECT_TRUE(world.requestsTo(kDelete).empty());

    Gate answer;
    // Atomic because the handler counts while the test reads.
    std::atomic<int> deletes{0};
    world.backend.on("POST", kDelete, [&](const FakeBackend::Request&) {
        ++deletes;
        answer.wait();
        return FakeBackend::Response::json(200, R"({"deletedIds":["a"]})");
    });
    OwnedTask first = list->removeWeighIns({"a"});
    // Waits until the first delete has reached the backend and is held there, so the second call
    // surely meets a removal in progress.
    ASSERT_TRUE(waitUntil([&] { return deletes == 1; }));
    OwnedTask second = list->removeWeighIns({"b"});
    // "b" is still in the store: the second call returns before it drops anything, and it leaves
    // no error text either.
    EXPECT_EQ(historyIds(world.history), QStringList{"b"});
    EXPECT_FALSE(list->errorText().has_value());
    answer.open();
    ASSERT_TRUE(waitUntil([&] { return !list->busy(); }));
    // The second removal is not queued for later; no delete was sent for it even after the first
    // one ended.
    EXPECT_EQ(deletes, 1);
}

TEST(WeightHistoryListModelTest, RowsSayTheDayTheWeightTheFatAndWhenItWasEntered) {
    ListWorld world;
    auto list = world.makeList(WeightRange::week);
    EXPECT_EQ(list->dayLabel(world.day(0)), QStringLiteral("Today"));
    EXPECT_EQ(list->dayLabel(world.day(-1)), QStringLiteral("Yesterday"));
    EXPECT_NE(list->dayLabel(world.day(-3)), QStringLiteral("Yesterday"));

    const QString weighed = world.at(0, QStringLiteral("07:15"));
    const QDateTime weighedAt = QDateTime::fromString(weighed, Qt::ISODate);
    const auto shifted = [&](int seconds) {
        return weighedAt.addSecs(seconds).toString(Qt::ISODate);
    };
    // The expected times are made with the model's own timeLabel, so the test checks how the parts
    // are put together and does not depend on how the platform writes a time.
    const QString time = *WeightHistoryListModel::timeLabel(weighed);
    const QString enteredLater = *WeightHistoryListModel::timeLabel(shifted(3600));
    struct Case {
        const char* what;
        std::optional<double> fat;
        std::optional<QString> createdAt;
        QString unit;
        QString times;
    };
    // The entered part appears when recording and weighing are far enough apart, in either
    // direction: 3 seconds is too little, 6 seconds before or after is enough. The fat has one
    // decimal place, so 18.46 reads 18.5 and 20 reads 20.0, and without a value the separator is
    // left out too.
    const Case cases[] = {
        {"fat rounded to one place", 18.46, std::nullopt, " kg \u00b7 18.5% fat", time},
        {"no fat: nothing after kg", std::nullopt, std::nullopt, " kg", time},
        {"recorded 3 s later: no entered part", std::nullopt, shifted(3), " kg", time},
        {"recorded 6 s later", std::nullopt, shifted(6), " kg",
         time + " \u00b7 entered " + *WeightHistoryListModel::timeLabel(shifted(6))},
        {"recorded 6 s before", std::nullopt, shifted(-6), " kg",
         time + " \u00b7 entered " + *WeightHistoryListModel::timeLabel(shifted(-6))},
        {"entered an hour later", 20, shifted(3600), " kg \u00b7 20.0% fat",
         time + " \u00b7 entered " + enteredLater},
    };
    for (const Case& c : cases) {
        DayState::WeightSample sample = weighIn(QStringLiteral("w"), 72.35, weighed, c.createdAt);
        sample.bodyFatPct = c.fat;
        const auto texts = WeightHistoryListModel::entryTexts(sample);
        EXPECT_EQ(texts.weight, QStringLiteral("72.35")) << c.what;
        EXPECT_EQ(texts.unit, c.unit) << c.what;
        EXPECT_EQ(texts.times, c.times) << c.what;
    }
    // A weighing time that does not read leaves out the time and the entered part.
    EXPECT_EQ(WeightHistoryListModel::entryTexts(
                  weighIn(QStringLiteral("w"), 70, QStringLiteral("soon"), shifted(3600)))
                  .times,
              QString());
}
