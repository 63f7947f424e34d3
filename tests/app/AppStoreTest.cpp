/*
 * Checks that AppStore tells its listeners about a real change and stays silent about a write of
 * an equal value. Each table case prepares a fresh store, attaches a spy to every signal the store
 * declares, performs one write and compares the complete set of signals that fired, so an extra
 * signal fails a case as surely as a missing one. The remaining tests cover the sheet flags, which
 * can be reached by name or by ShellSheet, the starting values and the day key helpers.
 */
#include "app/state/AppStore.h"

#include "day/DayKey.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Intent = AppStore::ChatSummonIntent;

// Every change signal of the store, watched at once, so that a case can say
// which one fired and that no other did.
struct Spies {
    // Walks the store's own part of the meta-object: methodOffset skips what the base classes
    // declare, such as QObject's destroyed(), and the type test skips slots and invokable methods.
    // A signal added to the store is therefore watched without a change here.
    explicit Spies(AppStore& store) {
        const QMetaObject* meta = store.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                spies.emplace_back(std::make_unique<QSignalSpy>(&store, method));
        }
    }
    // The names of the signals that fired, with their counts.
    std::map<std::string, int> fired() const {
        // The keys are normalized signatures such as "drawerOpenChanged()", so expected names have
        // to be written with their parentheses and argument types. Signals that stayed silent are
        // left out, which makes an empty map mean that nobody was told.
        std::map<std::string, int> result;
        for (const auto& spy : spies) {
            if (spy->count() > 0)
                result[spy->signal().toStdString()] = int(spy->count());
        }
        return result;
    }
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

struct Case {
    const char* name;
    std::function<void(AppStore&)> prepare; // before the spies watch
    std::function<void(AppStore&)> write;
    const char* expectedSignal; // nullptr: nobody is told
};

TEST(AppStoreTest, NotifiesOnlyTheChangedPropertyAndOnlyOnARealChange) {
    const auto nothing = [](AppStore&) {};
    // Equality is by value. An optional that holds an empty text differs from an absent one, so
    // setting the composer draft to QString() fires, while the form date is a plain string and
    // goes from empty to empty in silence. The drafted shas compare as a set, so a, b, c and c, a,
    // b are equal.
    const std::vector<Case> cases = {
        {"equal flag", nothing, [](AppStore& s) { s.setDrawerOpen(false); }, nullptr},
        {"other flag value", nothing, [](AppStore& s) { s.setDrawerOpen(true); },
         "drawerOpenChanged()"},
        {"sheet flag set twice", [](AppStore& s) { s.setTargetsSheetOpen(true); },
         [](AppStore& s) { s.setTargetsSheetOpen(true); }, nullptr},
        {"sheet flag cleared", [](AppStore& s) { s.setWeekViewOpen(true); },
         [](AppStore& s) { s.setWeekViewOpen(false); }, "weekViewOpenChanged()"},
        {"equal day", [](AppStore& s) { s.setCurrentDate("2024-03-09"); },
         [](AppStore& s) { s.setCurrentDate(QStringLiteral("2024-03-09")); }, nullptr},
        {"other day", nothing, [](AppStore& s) { s.setCurrentDate("2024-03-10"); },
         "currentDateChanged()"},
        {"intent absent to absent", nothing,
         [](AppStore& s) { s.setChatSheetIntent(std::nullopt); }, nullptr},
        {"intent absent to camera", nothing,
         [](AppStore& s) { s.setChatSheetIntent(Intent::camera); }, "chatSheetIntentChanged()"},
        {"intent camera to voice", [](AppStore& s) { s.setChatSheetIntent(Intent::camera); },
         [](AppStore& s) { s.setChatSheetIntent(Intent::voice); }, "chatSheetIntentChanged()"},
        {"intent camera to camera", [](AppStore& s) { s.setChatSheetIntent(Intent::camera); },
         [](AppStore& s) { s.setChatSheetIntent(Intent::camera); }, nullptr},
        {"set in another order",
         [](AppStore& s) {
             s.setDraftedShas({"a", "b", "c"});
         },
         [](AppStore& s) {
             s.setDraftedShas({"c", "a", "b"});
         },
         nullptr},
        {"set with another member", [](AppStore& s) { s.setDraftedShas({"a"}); },
         [](AppStore& s) {
             s.setDraftedShas({"a", "b"});
         },
         "draftedShasChanged()"},
        {"optional absent to empty text", nothing,
         [](AppStore& s) { s.setComposerDraft(QString()); }, "composerDraftChanged()"},
        {"optional equal text", [](AppStore& s) { s.setComposerDraft("hi"); },
         [](AppStore& s) { s.setComposerDraft(QStringLiteral("hi")); }, nullptr},
        {"optional text to absent", [](AppStore& s) { s.setCheckupSlotKey("breakfast"); },
         [](AppStore& s) { s.setCheckupSlotKey(std::nullopt); }, "checkupSlotKeyChanged()"},
        {"form date empty to empty", nothing, [](AppStore& s) { s.setCheckupFormDate(QString()); },
         nullptr},
        {"equal streak", nothing, [](AppStore& s) { s.setStreakDay(0); }, nullptr},
        {"other streak", nothing, [](AppStore& s) { s.setStreakDay(-3); }, "streakDayChanged()"},
        {"unread", nothing, [](AppStore& s) { s.setChatSheetUnread(true); },
         "chatSheetUnreadChanged()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppStore store(QStringLiteral("2024-03-09"));
        c.prepare(store);
        Spies spies(store);
        // Proves that the spies found the signals, since an empty list of spies would let the
        // silent cases pass. The number has to change together with the store's list of signals.
        ASSERT_EQ(spies.spies.size(), 21u);
        c.write(store);
        // Stays empty when no signal is expected, and the comparison is exact. Clearing the week
        // view, for example, must fire weekViewOpenChanged() once and must not fire
        // sheetOpenChanged as well.
        std::map<std::string, int> expected;
        if (c.expectedSignal)
            expected[c.expectedSignal] = 1;
        EXPECT_EQ(spies.fired(), expected);
    }
}

// A sheet's flag is one flag whether it is written by its name or by the
// sheet: either way its own signal and the sheets' signal, naming it, fire
// once, and nothing else does.
TEST(AppStoreTest, ASheetFlagIsTheSameByItsNameAndByTheSheet) {
    AppStore store(QStringLiteral("2024-03-09"));
    Spies spies(store);
    QSignalSpy sheets(&store, &AppStore::sheetOpenChanged);
    store.setSheetOpen(ShellSheet::weight, true);
    EXPECT_TRUE(store.weightSheetOpen());
    EXPECT_EQ(spies.fired(), (std::map<std::string, int>{{"weightSheetOpenChanged()", 1},
                                                         {"sheetOpenChanged(ShellSheet)", 1}}));
    ASSERT_EQ(sheets.count(), 1);
    EXPECT_EQ(sheets.at(0).at(0).value<ShellSheet>(), ShellSheet::weight);

    // Cleared by its name this time and read back by the sheet. The write that follows finds the
    // flag already false, so the count goes from 1 to 2 and not to 3.
    store.setWeightSheetOpen(false);
    EXPECT_FALSE(store.isSheetOpen(ShellSheet::weight));
    store.setSheetOpen(ShellSheet::weight, false);
    EXPECT_EQ(sheets.count(), 2);
    EXPECT_EQ(sheets.at(1).at(0).value<ShellSheet>(), ShellSheet::weight);

    // The checkup form's context is written at once, each part told.
    store.setCheckupContext(QStringLiteral("lunch"), QStringLiteral("Lunch"),
                            QStringLiteral("2024-03-08"));
    EXPECT_EQ(store.checkupSlotKey(), QStringLiteral("lunch"));
    EXPECT_EQ(store.checkupSlotName(), QStringLiteral("Lunch"));
    EXPECT_EQ(store.checkupFormDate(), QStringLiteral("2024-03-08"));
}

TEST(AppStoreTest, StartsWithTheGivenDayAndEverythingElseOffOrEmpty) {
    const AppStore store(QStringLiteral("2024-03-09"));
    EXPECT_EQ(store.currentDate(), "2024-03-09");
    EXPECT_FALSE(store.drawerOpen() || store.accountSheetOpen() || store.chatSheetOpen() ||
                 store.weekViewOpen() || store.checkupSheetOpen());
    // The form date is a plain string, so unset means empty here, while the slot key and name are
    // optionals and start out absent.
    EXPECT_EQ(store.checkupFormDate(), QString(""));
    EXPECT_EQ(store.checkupSlotKey(), std::nullopt);
    EXPECT_EQ(store.checkupSlotName(), std::nullopt);
    EXPECT_EQ(store.chatSheetIntent(), std::nullopt);
    EXPECT_EQ(store.composerDraft(), std::nullopt);
    EXPECT_TRUE(store.draftedShas().isEmpty());
    EXPECT_EQ(store.streakDay(), 0);
}

TEST(AppStoreTest, DayKeyHelpersAreTheAppsDayKeys) {
    // Half past midnight on the first of March in a leap year: the day before is 29 February, and
    // an instant this close to midnight would land on another day if the helpers left local time.
    const QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(0, 30));
    EXPECT_EQ(AppStore::localDateString(now), DayKey::fromInstant(now));
    EXPECT_EQ(AppStore::localDateString(0, now), "2024-03-01");
    EXPECT_EQ(AppStore::yesterdayDateString(now), "2024-02-29");
    EXPECT_EQ(AppStore::tomorrowDateString(now), "2024-03-02");
    // The 366 days back cross 29 February 2024, so they make exactly one calendar year and end on
    // 2023-03-01.
    EXPECT_EQ(AppStore::localDateString(-366, now), "2023-03-01");
}

} // namespace
