/*
 * Runs the memories store and the screen model above it against a fake backend, with a scheduler
 * that moves only when a test advances it. Deleting a memory takes its row out at once and holds
 * it as the single pending delete for 4000 ms; undo puts it back, while the end of the window,
 * another delete or the store's destruction sends the forget request. A forget that fails brings
 * the row back. Since requests finish asynchronously, the tests wait for the fake's record or the
 * list to change before they check more.
 */
#include "day/DayScreenWorld.h"
#include "day/DayTimeZone.h"
#include "platform/DateText.h"
#include "profile/MemoriesModel.h"
#include "profile/MemoryText.h"
#include "support/Await.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The memories and their undo window against the fake backend, with the
// window timed by a clock the test moves.

namespace {

const std::string kList = "/api/tools/list-memories";
const std::string kForget = "/api/tools/forget-memory";

QJsonObject memoryJson(const QString& id, const QString& kind = QStringLiteral("fact")) {
    return {{"id", id}, {"kind", kind}, {"value", QStringLiteral("Value of ") + id}};
}

// Goes through the same parser as a listed memory, so a test can name a row to delete by its id
// alone.
Memory memory(const QString& id) {
    return Memory::fromJson(JsonReader(memoryJson(id)));
}

QStringList ids(const MemoriesStore& store) {
    QStringList ids;
    for (const Memory& m : store.memories())
        ids.append(m.id);
    return ids;
}

// The store is a member of the derived struct, so it is built after the api and scheduler it
// points to and destroyed before them.
struct MemoriesWorld : DayScreenWorld {
    MemoriesStore store{&api, &scheduler};

    // The total is normally the number of ids, but a test can pass one that disagrees with the
    // list to see which of the two the store follows.
    void serveList(const QStringList& ids, std::optional<int> total = std::nullopt) {
        QJsonArray list;
        for (const QString& id : ids)
            list.append(memoryJson(id));
        answer(kList, 200, {{"memories", list}, {"total", total.value_or(int(ids.size()))}});
    }
    // Also clears the record of requests, so forgotten() afterwards reports only what was sent
    // since this load.
    void load(const QStringList& ids) {
        serveList(ids);
        await(store.load(false));
        backend.forgetRequests();
    }
    // The ids come in the order the fake received them, which lets tests check which delete went
    // out first.
    QStringList forgotten() const {
        QStringList sent;
        for (const auto& request : requestsTo(kForget))
            sent.append(bodyOf(request).value("id").toString());
        return sent;
    }
};

} // namespace

TEST(MemoriesStoreTest, ThePhaseFollowsTheTotalAndAFailedRefreshChangesNothing) {
    MemoriesWorld world;
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::loading);
    // Two memories with a total of 0 make the phase empty though both rows are held. Below, no
    // memories with a total of 3 make it loaded: the total decides, not the row count.
    world.serveList({"a", "b"}, 0);
    await(world.store.load(false));
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::empty);
    EXPECT_EQ(ids(world.store), (QStringList{"a", "b"}));
    world.serveList({}, 3);
    await(world.store.load(false));
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::loaded);

    // Starts the failure checks from a loaded list with two known rows.
    world.load({"a", "b"});
    LogCapture log;
    const QString category = QStringLiteral("com.kolvane.app.Memories");
    // A refresh: an envelope error says nothing; a thrown one is logged.
    world.answer(kList, 200, {{"error", "handler_failed"}});
    await(world.store.load(true));
    EXPECT_TRUE(log.texts(category).isEmpty());
    world.answer(kList, 500, {{"error", "boom"}});
    await(world.store.load(true));
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::loaded);
    EXPECT_EQ(ids(world.store), (QStringList{"a", "b"}));
    // One line after two failed refreshes: it belongs to the 500, and it names the status but not
    // the body's text.
    ASSERT_EQ(log.texts(category).size(), 1);
    EXPECT_TRUE(log.texts(category)[0].startsWith("list-memories failed: server(status: 500"));
    EXPECT_FALSE(log.texts(category)[0].contains("boom"));

    // A full load: the error phase, the old list kept.
    world.answer(kList, 200, {{"error", "handler_failed"}});
    await(world.store.load(false));
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::error);
    EXPECT_EQ(ids(world.store), (QStringList{"a", "b"}));
    EXPECT_EQ(log.texts(category).last(), "list-memories handler error: handler_failed");
    // A listed memory without its value fails the whole list.
    world.answer(
        kList, 200,
        {{"memories", QJsonArray{QJsonObject{{"id", "c"}, {"kind", "fact"}}}}, {"total", 1}});
    // The phase is already error from the load above. Moving it away first makes the check below
    // prove that this load failed too.
    world.store.setPhase(MemoriesStore::Phase::loading);
    await(world.store.load(false));
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::error);
}

// The tool's error text is the backend's own: its log line hides secrets and
// is cut to a bounded length.
TEST(MemoriesStoreTest, AHandlerErrorIsLoggedWithItsSecretsHidden) {
    MemoriesWorld world;
    LogCapture log;
    world.answer(
        kList, 200,
        {{"error", QStringLiteral("Bearer sk-live-4242 ") + QString(5000, QLatin1Char('x'))}});
    await(world.store.load(false));
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::error);
    const QStringList lines = log.texts(QStringLiteral("com.kolvane.app.Memories"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("list-memories handler error: Bearer <redacted> xxx"))
        << lines[0].left(200).toStdString();
    EXPECT_FALSE(lines[0].contains("sk-live"));
    // The error text alone is over 5000 characters, so a line this short shows the cut.
    EXPECT_LT(lines[0].size(), 1200);
}

TEST(MemoriesStoreTest, ADeleteWaitsItsWindowAndUndoBringsItBackWithoutARequest) {
    MemoriesWorld world;
    world.answer(kForget, 200, {{"ok", true}, {"revoked", true}});
    // A single memory, so that deleting it also turns the phase to empty and undo has to turn it
    // back.
    world.load({"only"});
    QSignalSpy removed(&world.store, &QAbstractItemModel::rowsRemoved);
    world.store.deleteMemory(memory("only"));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::empty);
    ASSERT_TRUE(world.store.pendingDelete());
    EXPECT_EQ(world.store.pendingDelete()->index, 0);

    // One millisecond before the window's end, undo must still work.
    world.scheduler.advance(3999);
    world.store.undoDelete();
    EXPECT_EQ(ids(world.store), QStringList{"only"});
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::loaded);
    EXPECT_FALSE(world.store.pendingDelete());
    // Far beyond the window: a timer that undo had left running would fire here and send the
    // forget.
    world.scheduler.advance(10000);
    DayScreenWorld::settle();
    EXPECT_TRUE(world.forgotten().isEmpty());

    // Without undo the window ends in a forget, and the row stays away.
    world.store.deleteMemory(memory("only"));
    world.scheduler.advance(4000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return world.forgotten() == QStringList{"only"}; }));
    EXPECT_FALSE(world.store.pendingDelete());
    EXPECT_TRUE(world.store.memories().isEmpty());
    // Undo with nothing pending changes nothing.
    world.store.undoDelete();
    EXPECT_TRUE(world.store.memories().isEmpty());
}

TEST(MemoriesStoreTest, ASecondDeleteSendsTheFirstAndUndoPutsBackOnlyTheSecondWithinTheList) {
    MemoriesWorld world;
    world.answer(kForget, 200, {{"ok", true}});
    world.load({"a", "b", "c", "d"});
    // The row leaves index 3 and waits; the next call needs the pending place for a, so d cannot
    // wait any longer.
    world.store.deleteMemory(memory("d"));
    world.store.deleteMemory(memory("a"));
    // The first goes out at the moment of the second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return world.forgotten() == QStringList{"d"}; }));
    // Deleting what is not listed (the one pending) only flushes.
    world.store.deleteMemory(memory("a"));
    // Had the flush put a back or sent it twice, the list of sent ids would not be exactly d, then
    // a.
    EXPECT_TRUE(QTest::qWaitFor([&] { return world.forgotten() == (QStringList{"d", "a"}); }));
    EXPECT_FALSE(world.store.pendingDelete());

    // The old index is held to the list's end.
    world.load({"a", "b", "c"});
    world.store.deleteMemory(memory("c")); // waits at index 2
    // The new list is shorter than the remembered index. With one row left, index 2 is cut to 1,
    // so c lands after b instead of out of range.
    world.load({"b"});
    world.store.undoDelete();
    EXPECT_EQ(ids(world.store), (QStringList{"b", "c"}));
}

TEST(MemoriesStoreTest, AReloadInTheWindowNeverListsAnIdTwice) {
    MemoriesWorld world;
    world.answer(kForget, 200, {{"ok", true}});
    world.load({"a", "b"});
    world.store.deleteMemory(memory("a"));
    world.load({"a", "b"}); // the backend still holds it
    world.store.undoDelete();
    // The reload brings a back while it is still pending, so undo must not insert a second one.
    // Two rows with one id would make deleting by id ambiguous.
    EXPECT_EQ(ids(world.store), (QStringList{"a", "b"}));
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::loaded);
    EXPECT_TRUE(world.forgotten().isEmpty());
}

TEST(MemoriesStoreTest, AForgetTheBackendDidNotCarryOutPutsTheMemoryBack) {
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
    };
    // A failure can come as an HTTP error, as an error in a 200 body or as ok set to false. All
    // three mean that the backend still has the memory, so the row must return.
    const Case cases[] = {
        {"thrown", 500, {{"error", "boom"}}},
        {"the tool's error", 200, {{"error", "locked"}}},
        {"ok false", 200, {{"ok", false}, {"reason", "locked"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoriesWorld world;
        world.answer(kForget, c.status, c.body);
        world.load({"a", "b", "c"});
        LogCapture log;
        world.store.deleteMemory(memory("c"));
        world.store.deleteMemory(memory("a")); // c is sent now and fails
        // At this point c is back after its refusal while a is still within its own window: a
        // rollback must leave the other pending delete alone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ids(world.store) == (QStringList{"b", "c"}); }));
        EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::loaded);
        // Ends the window of a. Its forget is refused as well, and it returns to index 0, which
        // restores the first order.
        world.scheduler.advance(4000);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return ids(world.store) == (QStringList{"a", "b", "c"});
        }));
        const QStringList lines = log.texts(QStringLiteral("com.kolvane.app.Memories"));
        // One line for each refused forget, c and then a.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith("forget-memory failed: "));
    }
}

TEST(MemoriesStoreTest, AMemoryTheBackendNoLongerHoldsStaysGone) {
    MemoriesWorld world;
    // Unlike the other errors, this one means the goal is already reached: putting the row back
    // would show a memory that no longer exists.
    world.answer(kForget, 200, {{"error", "memory_not_found"}});
    world.load({"a", "b"});
    LogCapture log;
    world.store.deleteMemory(memory("a"));
    world.scheduler.advance(4000);
    // The answer has been read once the store says what it made of it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !log.texts(QStringLiteral("com.kolvane.app.Memories")).isEmpty(); }));
    EXPECT_EQ(world.forgotten(), QStringList{"a"});
    EXPECT_EQ(ids(world.store), QStringList{"b"});
    EXPECT_EQ(world.store.phase(), MemoriesStore::Phase::loaded);
}

TEST(MemoriesStoreTest, LeavingInTheWindowSendsTheForgetAtOnce) {
    MemoriesWorld world;
    world.answer(kForget, 200, {{"ok", true}});
    world.serveList({"a"});
    {
        // A store of its own in an inner scope, so that its destructor runs while the delete is
        // pending. The api and scheduler belong to the world and outlive it, which the request
        // still needs.
        MemoriesStore leaving(&world.api, &world.scheduler);
        await(leaving.load(false));
        leaving.deleteMemory(memory("a"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return world.forgotten() == QStringList{"a"}; }));
    // Its window is gone with it: nothing runs, nothing is sent twice.
    EXPECT_EQ(world.scheduler.pending(), 0);
    // Passes the end of the old window. A callback left in the scheduler would now reach a
    // destroyed store or send a second forget.
    world.scheduler.advance(5000);
    DayScreenWorld::settle();
    EXPECT_EQ(world.forgotten(), QStringList{"a"});
}

TEST(MemoriesModelTest, WhatTheScreenShowsAndHowARowWritesItsKindAndDate) {
    MemoriesWorld world;
    // The model gets the api and the scheduler but not world.store, so it shares the fake's
    // answers and the clock with the world, not its list.
    MemoriesModel model(&world.api, &world.scheduler);
    EXPECT_EQ(model.content(), MemoriesModel::Content::spinner);
    world.serveList({"a"});
    model.shown();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.content() == MemoriesModel::Content::list; }));
    model.remove(0);
    // The emptied list stays while Undo can bring the row back.
    EXPECT_EQ(model.content(), MemoriesModel::Content::list);
    EXPECT_TRUE(model.showsUndo());
    world.answer(kForget, 200, {{"ok", true}});
    world.scheduler.advance(4000);
    // Once the window is over there is nothing to bring back, and the screen may turn to its empty
    // state.
    EXPECT_EQ(model.content(), MemoriesModel::Content::empty);
    // Shown again: a store that answered is not loaded again.
    world.backend.forgetRequests();
    model.shown();
    DayScreenWorld::settle();
    EXPECT_TRUE(world.requestsTo(kList).empty());

    // The label starts each word with a capital and lowers the rest, so FACT reads as Fact. isFact
    // compares the raw kind exactly, and only the lower-case spelling counts.
    const struct {
        const char* kind;
        const char* label;
        bool fact;
    } kinds[] = {{"interpretation", "Interpretation", false},
                 {"fact", "Fact", true},
                 {"Fact", "Fact", false},
                 {"FACT", "Fact", false},
                 {"food preference", "Food Preference", false},
                 {"", "", false}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(MemoryText::kindLabel(QString::fromUtf8(k.kind)), QString::fromUtf8(k.label));
        EXPECT_EQ(MemoryText::isFact(QString::fromUtf8(k.kind)), k.fact);
    }
    // The medium date of the user's locale, in the user's time zone.
    for (const auto& [locale, text] :
         {std::pair{QLocale(QLocale::English, QLocale::UnitedStates), "Mar 1, 2025"},
          std::pair{QLocale(QLocale::English, QLocale::UnitedKingdom), "1 Mar 2025"},
          std::pair{QLocale(QLocale::German, QLocale::Germany), "01.03.2025"}}) {
        const ScopedTimeZone zone("UTC", locale);
        EXPECT_EQ(MemoryText::dateText(QStringLiteral("2025-03-01T08:15:30Z")),
                  QString::fromUtf8(text));
        ScopedTimeZone::set("America/Los_Angeles");
        // Los Angeles is eight hours behind UTC on this date, so 07:15:30Z is still 23:15:30 on 28
        // February there. Reading the day straight from the text would give 1 March.
        EXPECT_EQ(
            MemoryText::dateText(QStringLiteral("2025-03-01T07:15:30Z")),
            QLocale().toString(QDate(2025, 2, 28), DateText::pattern(DateText::Style::medium)));
    }
    const QDateTime instant(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC);
    // Built from the local date of the instant, so the check holds in whatever time zone the
    // machine runs.
    const QString expected =
        DateText::format(instant.toLocalTime().date(), DateText::Style::medium);
    // The first three texts name the same instant: fractions of a second are accepted, and
    // 09:15:30+01:00 is 08:15:30Z. A day alone or a time without a zone names no instant and gives
    // no date.
    const struct {
        std::optional<QString> text;
        std::optional<QString> date;
    } dates[] = {{"2025-03-01T08:15:30.250Z", expected},
                 {"2025-03-01T08:15:30Z", expected},
                 {"2025-03-01T09:15:30+01:00", expected},
                 {"2025-03-01", std::nullopt},
                 {"2025-03-01T08:15:30", std::nullopt},
                 {"", std::nullopt},
                 {std::nullopt, std::nullopt}};
    for (const auto& d : dates) {
        SCOPED_TRACE(d.text.value_or("none").toStdString());
        EXPECT_EQ(MemoryText::dateText(d.text), d.date);
    }
}
