/*
 * Tests the chat drawer from its model up to its widgets: history reloads, day selection, theme,
 * streak, body gauge, icon offer, sync line and the sheets it opens. The fixture builds the
 * drawer's model over real stores with in-memory caches, and a test usually puts a DayState into
 * the cache, loads it and then reads the model or a view made over the same stores. Texts and
 * colours are checked through static derive functions that take the time as an argument.
 * Appearance, Haptics and the default QLocale are shared by the whole process, so tests that
 * change the theme, motion or locale put it back.
 */
#include "app/state/AppStore.h"
#include "app/state/ChatDrawerModel.h"
#include "app/state/DrawerHistoryModel.h"
#include "app/views/ChatDrawerView.h"
#include "chat/ChatHistoryStorage.h"
#include "chat/ChatStreamingStoreFixture.h"
#include "chat/SheetSyncLineModel.h"
#include "chat/views/DrawerDayRow.h"
#include "chat/views/GenderSelectSheet.h"
#include "chat/views/PlanAheadPickerSheet.h"
#include "day/DayKey.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "day/RelativeDayFormat.h"
#include "platform/AlternateAppIcons.h"
#include "platform/Haptics.h"
#include "support/LayoutCheck.h"
#include "support/QtPrinters.h"
#include "support/Snapshot.h"
#include "ui/Appearance.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>

namespace {

using DayRow = ChatHistoryStore::DayRow;

// The order is kcal, protein, carbs, fat. An absent argument stays absent rather than becoming 0,
// a difference the row texts depend on.
DayMacros macros(std::optional<qint64> kcal, std::optional<double> p, std::optional<double> c,
                 std::optional<double> f) {
    DayMacros m;
    m.kcal = kcal;
    m.proteinG = p;
    m.carbsG = c;
    m.fatG = f;
    return m;
}

// Adds the drawer's stores and model to the chat streaming fixture. The model under test listens
// to drawerTicks, whereas the day store uses the fixture's own mutations signal, so a test decides
// itself when a mutation reaches the drawer.
class ChatDrawerTest : public ChatStreamingStoreTest {
protected:
    ChatDrawerTest() {
        defaults = std::make_unique<UserDefaults>(sandbox.path(u"defaults.plist"_qs));
        model = std::make_unique<ChatDrawerModel>(ChatDrawerModel::Stores{
            &app, store.get(), nullptr, &dayState, &history, &drawerTicks, defaults.get(), &clock});
        // Counts only the change to refreshing, so one reload adds 1 and not 2. A request that
        // arrives while a reload is already running does not show up in the count.
        QObject::connect(&history, &ChatHistoryStore::isRefreshingChanged, [this](bool refreshing) {
            if (refreshing)
                ++reloads;
        });
    }

    // Shows `day` in the day store the way the app does: from the cache,
    // under a day of its own.
    void showDay(const std::optional<DayState>& day) {
        // The first call loads 2020-01-01, the second 2020-01-02. A key that has not been used
        // before cannot bring back a state cached by an earlier call, and the two-digit day leaves
        // room for 31 calls in a test.
        const QString key = QStringLiteral("2020-01-%1").arg(++shownDays, 2, 10, QChar(u'0'));
        if (day)
            dayStates.upsertDayState(*day, key);
        dayState.load(key);
        // Checked straight after load without waiting: a cached day has to be there at once, and
        // for an uncached key the state of the previous day has to be gone. A failure returns from
        // this helper only.
        ASSERT_EQ(dayState.state().has_value(), day.has_value());
    }

    // Waits for a reload that is under way. One that has not started yet is not waited for, so
    // call this after the step that triggers it.
    void settleReloads() {
        waitUntil([&] { return !history.isRefreshing(); });
    }

    // Runs one turn that completes `tool`.
    void turnCompleting(const QString& tool) {
        // The scripted answer is one whole turn: start, a call of the tool, its output, a short
        // text and the finish. The counter gives each turn its own id, A1, A2 and so on.
        answer(sse({start(QStringLiteral("A%1").arg(++turns)), toolStart(u"c1"_qs, tool),
                    toolOutput(u"c1"_qs), text(u"t"_qs, u"ok"_qs), frame(u"finish"_qs)}));
        // Runs each flush as soon as it is scheduled, so that the turn does not depend on a flush
        // timer.
        store->setDeltaFlushScheduler([](std::function<void()> flush) { flush(); });
        store->send(u"hi"_qs, {});
        ASSERT_TRUE(turnEnded());
    }

    AppStore app{today};
    InMemoryChatHistoryStorage storage;
    InMemoryDayStateCache dayStates;
    ChatHistoryStore history{&api, &storage, &dayStates, clock};
    DayStateStore dayState{&api, &dayStates, &mutations};
    // The drawer's own mutation signal, so that the chat store's requests do
    // not reload the history behind a test's back.
    RestMutationSignal drawerTicks;
    std::unique_ptr<UserDefaults> defaults;
    // Declared after the stores it points to, so it is destroyed before them.
    std::unique_ptr<ChatDrawerModel> model;
    int reloads = 0;
    int shownDays = 0;
    int turns = 0;
};

} // namespace

TEST_F(ChatDrawerTest, HistoryReloadsOnAppearMutationAndTurnsThatTouchIt) {
    struct Case {
        const char* name;
        std::optional<QList<QString>> refreshOnToolCalls;
        bool hasDay;
        QString tool;
        int reloads;
    };
    // A list on the day replaces the default tools instead of adding to them. Without a list
    // logWeight reloads and getTodayTotals does not; with a list of getTodayTotals it is the other
    // way round; an empty list turns reloading off.
    const QList<Case> cases = {
        {"no day state, a default tool", std::nullopt, false, u"logWeight"_qs, 1},
        {"day without a list, a default tool", std::nullopt, true, u"logWeight"_qs, 1},
        {"day without a list, another tool", std::nullopt, true, u"getTodayTotals"_qs, 0},
        {"empty list: never", QList<QString>{}, true, u"logWeight"_qs, 0},
        {"the day's own list", QList<QString>{u"getTodayTotals"_qs}, true, u"getTodayTotals"_qs, 1},
        {"outside the day's own list", QList<QString>{u"getTodayTotals"_qs}, true, u"logWeight"_qs,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hasDay) {
            DayState day;
            day.refreshOnToolCalls = c.refreshOnToolCalls;
            showDay(day);
        } else {
            showDay(std::nullopt);
        }
        // Lets a reload started by the change of day run out before the counter is cleared, so
        // that the count belongs to the turn alone.
        settleReloads();
        reloads = 0;
        turnCompleting(c.tool);
        settleReloads();
        EXPECT_EQ(reloads, c.reloads);
    }

    reloads = 0;
    // Appearing gives one reload and the mutation tick a second, hence 2. The first has to end
    // before the tick, because the counter sees a reload only when refreshing begins.
    model->appeared();
    settleReloads();
    drawerTicks.setTick(drawerTicks.tick() + 1);
    settleReloads();
    EXPECT_EQ(reloads, 2);
}

TEST_F(ChatDrawerTest, ActionsMoveTheAppAndCloseTheDrawer) {
    const QString tomorrow = DayKey::offsetDays(1, QDateTime::currentDateTime());
    app.setDrawerOpen(true);
    model->confirmPlanAhead(tomorrow);
    EXPECT_EQ(app.currentDate(), tomorrow);
    // Both the app store and the chat store have to move. If only one did, the shell and the
    // conversation would be on different days.
    EXPECT_EQ(store->currentDate(), tomorrow);
    EXPECT_FALSE(app.drawerOpen());
    EXPECT_TRUE(std::any_of(history.rows().cbegin(), history.rows().cend(),
                            [&](const DayRow& row) { return row.threadLocalDate == tomorrow; }));

    // Today's key is selected and closes the drawer, but is not planned.
    app.setDrawerOpen(true);
    // Planning tomorrow added a row to the history, so an unchanged row count is what shows that
    // choosing today plans nothing.
    const auto planned = history.rows().size();
    model->confirmPlanAhead(today);
    EXPECT_EQ(app.currentDate(), today);
    EXPECT_FALSE(app.drawerOpen());
    EXPECT_EQ(history.rows().size(), planned);

    app.setDrawerOpen(true);
    model->openWeekView();
    EXPECT_TRUE(app.weekViewOpen());
    EXPECT_FALSE(app.drawerOpen());
    model->openAccount();
    EXPECT_TRUE(app.accountSheetOpen());

    // Today was the last day chosen, so its row carries the marker of the viewed day and neither
    // of the other two.
    EXPECT_EQ(model->flagsFor(today), (ChatDrawerModel::RowFlags{true, false, false}));
}

// The history rows are keyed by day: a new day inserts its row, a change of
// the viewed day touches only the rows whose marker moved, and a change the
// rows do not show touches none.
TEST_F(ChatDrawerTest, HistoryRowsChangeOnlyWhereTheirDayChanged) {
    DrawerHistoryModel& rows = model->history();
    // Reads the days out of the item model, while historyDays below reads them from the store.
    // Comparing the two lists checks their order as well as their content.
    const auto days = [&] {
        QStringList out;
        for (int i = 0; i < rows.rowCount(); ++i)
            out << rows.row(i).day.threadLocalDate;
        return out;
    };
    const auto historyDays = [&] {
        QStringList out;
        for (const DayRow& row : history.rows())
            out << row.threadLocalDate;
        return out;
    };
    const QString tomorrow = DayKey::offsetDays(1, QDateTime::currentDateTime());
    // Planned before the spies exist, so that the later switch of the viewed day has a row to move
    // to and this insertion is not counted.
    history.addPlannedDate(tomorrow);
    ASSERT_EQ(days(), historyDays());

    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    // The new day must arrive as a single rowsInserted. A model reset would show the same days,
    // and the reset count at the end of the test rules that out.
    history.addPlannedDate(DayKey::offsetDays(2, QDateTime::currentDateTime()));
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(days(), historyDays());

    changed.clear();
    QList<ChatDrawerModel::RowFlags> before;
    for (int i = 0; i < rows.rowCount(); ++i)
        before << rows.row(i).flags;
    app.setCurrentDate(tomorrow);
    int moved = 0;
    // Counts the rows whose flags really differ from the copy taken before the switch. The number
    // of dataChanged signals must match it, so an untouched row announces nothing.
    for (int i = 0; i < rows.rowCount(); ++i)
        moved += rows.row(i).flags != before[i] ? 1 : 0;
    EXPECT_GE(moved, 1);
    EXPECT_EQ(changed.size(), moved);

    changed.clear();
    // An empty day state has nothing that a history row shows, so no row may change. The inserted
    // count of 1 is still the planned day from above.
    showDay(DayState{});
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(reset.size(), 0);
}

TEST_F(ChatDrawerTest, ThemeCyclesAndStreakFallsBack) {
    Haptics::clearRecorded();
    EXPECT_EQ(model->themePreference(), u"device"_qs);
    QStringList stored;
    // From the initial "device" the cycle runs light, dark and back to device, and each step is
    // stored and plays one haptic.
    for (int i = 0; i < 3; ++i) {
        model->cycleTheme();
        stored << *defaults->stringValue(u"themePreference"_qs);
    }
    EXPECT_EQ(stored, (QStringList{u"light"_qs, u"dark"_qs, u"device"_qs}));
    EXPECT_EQ(Haptics::recorded().size(), 3);
    // A stored value outside the cycle counts as its start, so the next step from "sepia" is
    // light.
    defaults->setString(u"themePreference"_qs, u"sepia"_qs);
    model->cycleTheme();
    EXPECT_EQ(*defaults->stringValue(u"themePreference"_qs), u"light"_qs);

    // With no day loaded the streak comes from the app store, here 4. Once a day is shown its own
    // streak of 12 wins.
    app.setStreakDay(4);
    EXPECT_EQ(model->streakCount(), 4);
    DayState day;
    day.streak.current = 12;
    showDay(day);
    EXPECT_EQ(model->streakCount(), 12);
    EXPECT_FALSE(model->showsBodyGauge());
    // The gauge depends on the calorie target. A target of 0 hides it although the other macros
    // are set, and a target of 1 shows it although they are absent.
    day.targets = macros(0, 1, 1, 1);
    showDay(day);
    EXPECT_FALSE(model->showsBodyGauge());
    day.targets = macros(1, std::nullopt, std::nullopt, std::nullopt);
    showDay(day);
    EXPECT_TRUE(model->showsBodyGauge());
    // The gauge draws the day's eaten against its target, and its figure.
    EXPECT_EQ(model->gaugeFigures().eaten, 0);
    day.targets = macros(2100, 150, 220, 70);
    day.totals = macros(640, 40, 70, 20);
    day.gender = DayState::Gender::female;
    showDay(day);
    const ChatDrawerModel::GaugeFigures figures = model->gaugeFigures();
    EXPECT_EQ(figures.eaten, 640);
    EXPECT_EQ(figures.target, 2100);
    EXPECT_TRUE(figures.femaleFigure);
}

TEST(ChatDrawerTextTest, IconOfferShowsWhereTheIconDisagreesAndWasNotDeclined) {
    struct Case {
        const char* name;
        bool supported;
        bool femaleIconActive;
        std::optional<bool> dayIsFemale;
        const char* dismissed;
        bool visible;
    };
    // The icon wanted is the female one for a female day and the primary one otherwise, and the
    // offer shows while the active icon differs. A refusal counts only for the gender it was given
    // for: "male" does not silence the offer on a female day, and "none" is the key for a day
    // without a gender.
    const QList<Case> cases = {
        {"female day, primary icon", true, false, true, "", true},
        {"declined for female", true, false, true, "female", false},
        {"declined for another gender", true, false, true, "male", true},
        {"male day, primary icon", true, false, false, "", false},
        {"no gender, female icon", true, true, std::nullopt, "", true},
        {"no gender declined", true, true, std::nullopt, "none", false},
        {"female day, female icon", true, true, true, "", false},
        {"unsupported", false, false, true, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatDrawerModel::iconOfferVisible(c.supported, c.femaleIconActive, c.dayIsFemale,
                                                    QString::fromLatin1(c.dismissed)),
                  c.visible)
            << c.name;
}

TEST(ChatDrawerTextTest, InitialsVersionAndTheme) {
    // A name gives the first letter of its first and last words, so "ada king lovelace" becomes
    // AL. A blank name falls back to the first two letters of the e-mail address, and an em dash
    // stands in when neither yields a letter.
    const QList<std::tuple<std::optional<QString>, std::optional<QString>, QString>> initials = {
        {u"  ada  "_qs, std::nullopt, u"A"_qs},
        {u"ada king lovelace"_qs, std::nullopt, u"AL"_qs},
        {u" \t "_qs, u"jo.smith@example.com"_qs, u"JO"_qs},
        {std::nullopt, u"j@example.com"_qs, u"J"_qs},
        {std::nullopt, u"@@"_qs, u"\u2014"_qs},
        {std::nullopt, std::nullopt, u"\u2014"_qs},
    };
    for (const auto& [name, email, expected] : initials)
        EXPECT_EQ(ChatDrawerModel::accountInitials(name, email), expected);
    EXPECT_EQ(ChatDrawerModel::versionFooterText(u"1.4"_qs, u"57"_qs), u"build 1.4 (57)"_qs);
    EXPECT_EQ(ChatDrawerModel::versionFooterText(u"1.4"_qs, u""_qs), u"build 1.4 (?)"_qs);
    EXPECT_EQ(ChatDrawerModel::versionFooterText(u""_qs, u""_qs), u"build 0.0 (?)"_qs);
    // Theme names are matched with their case. "Dark" is not the stored form "dark", so it is
    // taken as unknown and leads to light instead of device.
    EXPECT_EQ(ChatDrawerModel::nextTheme(u"Dark"_qs), u"light"_qs);
}

TEST(ChatDrawerTextTest, DayRowDisplay) {
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    DayRow past;
    past.threadLocalDate = u"2026-03-09"_qs;
    past.totals = macros(1850, 120.5, 200, 59.9);
    past.targets = macros(2000, 118, 203, 62);
    // The visible figures are rounded and the spoken ones cut off: 120.5 g of protein shows as
    // 121p but reads as P 120, and 59.9 g of fat shows as 60f but reads as F 59. Tests on one form
    // therefore say nothing about the other.
    const auto d = DrawerDayRow::derive({past, true, false, true, {}}, now);
    EXPECT_EQ(d.title, u"Yesterday"_qs);
    EXPECT_EQ(d.protein, u"121p"_qs);
    EXPECT_EQ(d.fat, u"60f"_qs);
    EXPECT_EQ(d.carbs, u"200c"_qs);
    EXPECT_EQ(d.kcal, u"1850 kcal"_qs);
    EXPECT_EQ(d.hitColor, PulseColor::PulseGood);
    EXPECT_EQ(d.background, PulseColor::PulseSurface2);
    EXPECT_TRUE(d.showsUnreadDot);
    EXPECT_EQ(d.accessibleName, u"Yesterday, P 120 F 59 C 200 1850 kcal"_qs);
    EXPECT_EQ(DrawerDayRow::derive({past, false, true, false, {}}, now).accessibleName,
              u"Yesterday, P 120 F 59 C 200 1850 kcal, Reply in progress"_qs);

    struct Case {
        const char* name;
        std::function<void(DayRow&)> change;
        std::function<bool(const DrawerDayRow::Display&)> check;
    };
    // Each case changes one thing in a copy of the past day above. Protein of 80 against a target
    // of 118 is enough to warn, a weight of 72.44 shows as 72.4 kg, and missing calories disappear
    // from the screen but are still spoken as 0 kcal.
    const QList<Case> cases = {
        {"no totals", [](DayRow& r) { r.totals.reset(); },
         [](const auto& d) {
             return !d.protein && d.hitColor == PulseColor::PulseInkMute &&
                    d.accessibleName == u"Yesterday, no totals"_qs;
         }},
        {"missing kcal", [](DayRow& r) { r.totals->kcal.reset(); },
         [](const auto& d) { return !d.kcal && d.accessibleName.endsWith(u" 0 kcal"_qs); }},
        {"big miss warns", [](DayRow& r) { r.totals->proteinG = 80; },
         [](const auto& d) { return d.hitColor == PulseColor::PulseWarn; }},
        {"future: dimmed, no dot, no plan",
         [](DayRow& r) {
             r.threadLocalDate = u"2026-03-11"_qs;
             r.isFuture = true;
             r.hasOpenPlan = true;
         },
         [](const auto& d) {
             return !d.showsHitDot && !d.showsOpenPlan &&
                    d.titleColor == PulseColor::PulseInkSoft && d.title == u"Tomorrow"_qs;
         }},
        {"placeholder with a plan",
         [](DayRow& r) {
             r.isPlaceholder = true;
             r.hasOpenPlan = true;
         },
         [](const auto& d) {
             return !d.showsHitDot && d.showsOpenPlan &&
                    d.accessibleName.endsWith(u", open plan, not yet eaten or discarded"_qs);
         }},
        {"weight only", [](DayRow& r) { r.weightKg = 72.44; },
         [](const auto& d) {
             return d.weight == u"72.4 kg"_qs && !d.training && d.showsSecondLine;
         }},
        {"empty training and no weight", [](DayRow& r) { r.training = QList<DayTrainingEntry>{}; },
         [](const auto& d) { return !d.showsSecondLine; }},
        {"training joined",
         [](DayRow& r) {
             DayTrainingEntry run;
             run.type = u"Run"_qs;
             DayTrainingEntry lift;
             lift.type = u"Lift"_qs;
             r.training = QList<DayTrainingEntry>{run, lift};
         },
         [](const auto& d) { return d.training == u"Run \u00B7 Lift"_qs && !d.weight; }},
        {"unparsable key", [](DayRow& r) { r.threadLocalDate = u"someday"_qs; },
         [](const auto& d) {
             return d.title == u"someday"_qs && d.accessibleName.startsWith(u"someday, "_qs);
         }},
    };
    for (const auto& c : cases) {
        DayRow row = past;
        c.change(row);
        EXPECT_TRUE(c.check(DrawerDayRow::derive({row, false, false, false, {}}, now))) << c.name;
    }
    // An older or a later day: weekday, day and month as the locale writes
    // them, lowercased, on screen and spoken.
    const QLocale before;
    const struct {
        const char* key;
        QLocale locale;
        const char* title;
    } titled[] = {
        {"2026-03-05", QLocale::c(), "thu 5 mar"},
        {"2026-03-05", QLocale(QLocale::English, QLocale::UnitedStates), "thu, mar 5"},
        {"2026-03-05", QLocale(QLocale::Swedish, QLocale::Sweden), "tors 5 mars"},
        {"2026-03-20", QLocale::c(), "fri 20 mar"},
    };
    for (const auto& c : titled) {
        // The title is written with the default locale, which is set for the whole process. That
        // is why it is restored after the loop; otherwise later tests would see the last locale of
        // the table.
        QLocale::setDefault(c.locale);
        DayRow other = past;
        other.threadLocalDate = QString::fromLatin1(c.key);
        const auto shown = DrawerDayRow::derive({other, false, false, false, {}}, now);
        EXPECT_EQ(shown.title, QString::fromUtf8(c.title)) << c.locale.name().toStdString();
        EXPECT_TRUE(shown.accessibleName.startsWith(QString::fromUtf8(c.title) + u", "_qs));
    }
    QLocale::setDefault(before);
}

TEST_F(ChatDrawerTest, IconOfferYesAndNo) {
    // Applies a name at once, as the offer is judged by the icon that is active, and counts the
    // requests so that a refusal can be shown to send none.
    struct RecordingIcons : AlternateAppIcons {
        bool supportsAlternateIcons() const override { return true; }
        std::optional<QString> alternateIconName() const override { return name; }
        void setAlternateIconName(const std::optional<QString>& value) override {
            name = value;
            ++requests;
        }
        std::optional<QString> name;
        int requests = 0;
    } icons;
    // The fixture's own model is built without an icon service, so this test makes a drawer of its
    // own over the same stores.
    ChatDrawerModel drawer({&app, store.get(), nullptr, &dayState, &history, &drawerTicks,
                            defaults.get(), &clock, &icons});
    DayState day;
    day.gender = DayGender::female;
    showDay(day);
    EXPECT_FALSE(drawer.iconOfferVisible()); // not refreshed until the drawer shows
    drawer.appeared();
    EXPECT_TRUE(drawer.iconOfferVisible());
    drawer.declineIconOffer();
    // The refusal is stored as the name of the gender it was given for, which is what lets it
    // lapse when the day's gender changes.
    EXPECT_EQ(defaults->stringValue(u"iconSuggestionDismissedForGender"_qs), u"female"_qs);
    EXPECT_FALSE(drawer.iconOfferVisible());
    // With the refusal wiped, the offer that is hidden after accepting can only be hidden because
    // the icon now agrees.
    defaults->setString(u"iconSuggestionDismissedForGender"_qs, u""_qs);
    drawer.acceptIconOffer();
    EXPECT_EQ(icons.name, u"AppIconFemale"_qs);
    EXPECT_FALSE(drawer.iconOfferVisible());
    // Without a day there is no gender, so the female icon just set is now the wrong one. The
    // offer returns without another appeared(), and accepting it asks for the primary icon, an
    // absent name.
    showDay(std::nullopt);
    EXPECT_TRUE(drawer.iconOfferVisible());
    drawer.acceptIconOffer();
    EXPECT_EQ(icons.name, std::nullopt);
    EXPECT_EQ(icons.requests, 2);
}

// The picker starts at the first day the drawer's model allows: tomorrow by
// the drawer's clock.
TEST_F(ChatDrawerTest, PlanAheadConfirmsTomorrowByDefault) {
    // Half an hour before midnight on 10 March by the manual clock, so the first day that can be
    // planned is 11 March whatever the real date is.
    ManualClock manual(QDateTime(QDate(2026, 3, 10), QTime(23, 30)));
    ChatDrawerModel model(ChatDrawerModel::Stores{&app, store.get(), nullptr, &dayState, &history,
                                                  &mutations, defaults.get(), &manual});
    QStringList confirmed;
    PlanAheadPickerSheet sheet([&model] { return model.planAheadFirstDay(); });
    QObject::connect(&sheet, &PlanAheadPickerSheet::dayConfirmed,
                     [&](const QString& key) { confirmed << key; });
    EXPECT_EQ(sheet.calendar()->minimumDate(), QDate(2026, 3, 11));

    // The days it refuses show as disabled, the chosen one on the accent's
    // disc, and a weekend like any other day.
    const QDate first(2026, 3, 11);
    const QDate today(2026, 3, 10);
    // The chosen day and the first allowed day are both 11 March, and the calendar shows month 3.
    // A day before the first or outside that month, such as 1 April, gets the quiet ink.
    const auto look = [&](QDate date) {
        return PlanAheadPickerSheet::dayLook(date, first, first, today, 3);
    };
    EXPECT_FALSE(look(today).enabled);
    EXPECT_EQ(look(today).ink, PulseColor::PulseInkQuiet);
    EXPECT_FALSE(look(QDate(2026, 3, 2)).selected);
    EXPECT_TRUE(look(first).enabled);
    EXPECT_TRUE(look(first).selected);
    EXPECT_EQ(look(first).fill, PulseColor::PulseBlue);
    const auto saturday = look(QDate(2026, 3, 14));
    EXPECT_TRUE(saturday.enabled);
    EXPECT_FALSE(saturday.fill.has_value());
    EXPECT_EQ(saturday.ink, PulseColor::PulseInk);
    // Saturday the 14th must look like Wednesday the 18th. A stock QCalendarWidget writes weekends
    // in red, both in the cells and in the weekday names checked next.
    EXPECT_EQ(saturday.ink, look(QDate(2026, 3, 18)).ink);
    EXPECT_EQ(look(QDate(2026, 4, 1)).ink, PulseColor::PulseInkQuiet);
    const QColor weekdayNames =
        sheet.calendar()->weekdayTextFormat(Qt::Wednesday).foreground().color();
    for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday})
        EXPECT_EQ(sheet.calendar()->weekdayTextFormat(day).foreground().color(), weekdayNames);

    // Drawn in the app's palette in either scheme: the month bar in the
    // sheet's colour, never the selection blue of a stock calendar.
    const QString before = Appearance::current().themePreference();
    sheet.resize(380, 460);
    sheet.show();
    // This is the object name Qt gives the month bar inside QCalendarWidget. It is not public API,
    // so the ASSERT below stops the test if the bar cannot be found.
    auto* bar = sheet.calendar()->findChild<QWidget*>(u"qt_calendar_navigationbar"_qs);
    ASSERT_NE(bar, nullptr);
    for (const QString& scheme : {u"light"_qs, u"dark"_qs}) {
        Appearance::current().setThemePreference(scheme);
        // Lets the sheet take in the new palette before the bar is grabbed; without it the picture
        // could still show the previous scheme.
        QCoreApplication::processEvents();
        const ColorScheme shown = scheme == u"dark"_qs ? ColorScheme::dark : ColorScheme::light;
        const QColor ground = bar->grab().toImage().pixelColor(3, 3);
        const QColor sheetColor = PulsePalette::color(PulseColor::PulseSheet, shown);
        // A near match is enough, within 8 of 255 in lightness and 40 of 255 in saturation. A
        // saturated selection colour behind the bar would fall outside that.
        EXPECT_LT(std::abs(ground.lightness() - sheetColor.lightness()), 8)
            << qPrintable(scheme) << " " << qPrintable(ground.name());
        EXPECT_LT(std::abs(ground.hslSaturation() - sheetColor.hslSaturation()), 40)
            << qPrintable(scheme) << " " << qPrintable(ground.name());
    }
    Appearance::current().setThemePreference(before);

    // Confirmed without picking a day, so what comes out is the preselected first one.
    sheet.confirm();
    EXPECT_EQ(confirmed, QStringList{u"2026-03-11"_qs});
}

// The gauge's title names the shown day against the drawer's clock, and
// follows it past midnight.
TEST_F(ChatDrawerTest, GaugeTitleNamesTheShownDayByTheClock) {
    const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0));
    ManualClock manual(noon);
    ChatDrawerModel model(ChatDrawerModel::Stores{&app, store.get(), nullptr, &dayState, &history,
                                                  &mutations, defaults.get(), &manual});
    const QString yesterday = DayKey::offsetDays(-1, noon);
    app.setCurrentDate(yesterday);
    EXPECT_EQ(model.gaugeTitle(), u"YESTERDAY"_qs);
    app.setCurrentDate(DayKey::offsetDays(0, noon));
    EXPECT_EQ(model.gaugeTitle(), u"TODAY"_qs);
    app.setCurrentDate(yesterday);
    // The viewed day stays 9 March while the clock goes on to 11 March. That day is now two days
    // back, so the title changes from YESTERDAY to the short date.
    manual.advance(24 * 60 * 60 * 1000);
    EXPECT_EQ(model.gaugeTitle(), RelativeDayFormat::shortDate(yesterday, true));
}

TEST_F(ChatDrawerTest, ViewShowsRowsAndTapsSelectADay) {
    history.addPlannedDate(DayKey::offsetDays(2, QDateTime::currentDateTime()));
    ChatDrawerView view(std::make_unique<ChatDrawerModel>(ChatDrawerModel::Stores{
        &app, store.get(), nullptr, &dayState, &history, &mutations, defaults.get(), &clock}));
    view.resize(320, 600);
    view.show();
    // Waits for the first reload to end as well as for rows, since a reload that lands later could
    // replace the row about to be clicked.
    ASSERT_TRUE(waitUntil([&] { return !view.rows().isEmpty() && !history.isRefreshing(); }));
    QTest::qWait(20);
    app.setDrawerOpen(true);
    // The day planned two days ahead is the latest in the history, and the latest comes first, so
    // the first row is the one to expect.
    QTest::mouseClick(view.rows().first(), Qt::LeftButton);
    EXPECT_EQ(app.currentDate(), DayKey::offsetDays(2, QDateTime::currentDateTime()));
    EXPECT_FALSE(app.drawerOpen());
    EXPECT_EQ(view.streakBadge()->accessibleName(), u"0 day streak"_qs);
    EXPECT_EQ(view.themeButton()->accessibleName(), u"Theme: Device"_qs);
    QTest::mouseClick(view.themeButton(), Qt::LeftButton);
    EXPECT_EQ(view.themeButton()->accessibleName(), u"Theme: Light"_qs);
    EXPECT_EQ(view.themeButton()->toolTip(), u"Theme: Light"_qs);
    // The click on the theme button also changed the shared Appearance, so it is set back for the
    // tests that follow.
    Appearance::current().setThemePreference(u"device"_qs);
    // Escape closes the drawer from wherever the keyboard is in it.
    app.setDrawerOpen(true);
    // The key goes to a button inside the drawer and not to the drawer itself, which shows that
    // Escape works when a child has the focus.
    QTest::keyClick(view.themeButton(), Qt::Key_Escape);
    EXPECT_FALSE(app.drawerOpen());
}

TEST_F(ChatDrawerTest, Snapshot) {
    history.addPlannedDate(DayKey::offsetDays(1, QDateTime::currentDateTime()));
    DayState day;
    day.streak.current = 3;
    day.targets = macros(2000, 150, 200, 70);
    day.totals = macros(1240, 90, 120, 40);
    day.sheetSync = DaySheetSync{true, std::nullopt, DaySheetSyncState::ok};
    showDay(day);
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // A new view for each scheme. The callback holds the picture back until the reload has
        // ended, so that the rows are complete in it.
        ChatDrawerView view(std::make_unique<ChatDrawerModel>(ChatDrawerModel::Stores{
            &app, store.get(), nullptr, &dayState, &history, &mutations, defaults.get(), &clock}));
        Snapshot::render(&view, {320, 560}, scheme, u"ChatDrawerView"_qs,
                         [&](QWidget*) { waitUntil([&] { return !history.isRefreshing(); }); });
    }
}

TEST(SheetSyncLineModelTest, ShowsNothingABannerOrTheSyncTime) {
    // Built from 07:05 local time and then written in UTC, so the expected "07:05" holds in
    // whatever zone the test machine runs.
    const QString at = QDateTime(QDate(2026, 3, 10), QTime(7, 5)).toUTC().toString(Qt::ISODate);
    const QString atWithMs =
        QDateTime(QDate(2026, 3, 10), QTime(7, 5, 0, 250)).toUTC().toString(Qt::ISODateWithMs);
    using Kind = SheetSyncLineModel::Display::Kind;
    struct Case {
        const char* name;
        std::optional<DaySheetSync> sync;
        Kind kind;
        QString text;
    };
    // A time appears only when the text names an exact instant. A bare date or a time without a
    // zone could mean different hours, so the line falls back to "connected". Not being connected
    // hides even an error, and paused and error replace the time with a banner.
    const QList<Case> cases = {
        {"no sync record", std::nullopt, Kind::none, {}},
        {"not connected", DaySheetSync{false, at, DaySheetSyncState::error}, Kind::none, {}},
        {"ok", DaySheetSync{true, at, DaySheetSyncState::ok}, Kind::status,
         u"Coach sheet updated 07:05"_qs},
        {"fractional seconds", DaySheetSync{true, atWithMs, DaySheetSyncState::unknown},
         Kind::status, u"Coach sheet updated 07:05"_qs},
        {"unparsable time", DaySheetSync{true, u"yesterday"_qs, DaySheetSyncState::ok},
         Kind::status, u"Coach sheet connected"_qs},
        {"bare date", DaySheetSync{true, u"2026-03-10"_qs, DaySheetSyncState::ok}, Kind::status,
         u"Coach sheet connected"_qs},
        {"time without a zone",
         DaySheetSync{true, u"2026-03-10T07:05:00"_qs, DaySheetSyncState::ok}, Kind::status,
         u"Coach sheet connected"_qs},
        {"no time", DaySheetSync{true, std::nullopt, DaySheetSyncState::ok}, Kind::status,
         u"Coach sheet connected"_qs},
        {"paused", DaySheetSync{true, at, DaySheetSyncState::paused}, Kind::attention,
         u"Sheet sync is paused. Your coach will not see new entries until it resumes."_qs},
        {"error", DaySheetSync{true, at, DaySheetSyncState::error}, Kind::attention,
         u"Sheet sync needs attention. Reconnect your sheet to keep your coach in the loop."_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = SheetSyncLineModel::derive(c.sync);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.text, c.text);
    }
    // An offset is converted to the local zone.
    const QDateTime local(QDate(2026, 3, 10), QTime(9, 41));
    // The same instant is written with a +05:00 offset and must come back as local time. On a
    // machine in UTC the text says 14:41+05:00 and the line still says 09:41.
    EXPECT_EQ(SheetSyncLineModel::syncTime(local.toOffsetFromUtc(3600 * 5).toString(Qt::ISODate)),
              u"09:41"_qs);
}

// The footer line hears the day store only through its model, which speaks
// up only when what the line says changes.
TEST_F(ChatDrawerTest, SheetSyncLineFollowsTheDayStoreThroughItsModel) {
    ChatDrawerView view(std::make_unique<ChatDrawerModel>(ChatDrawerModel::Stores{
        &app, store.get(), nullptr, &dayState, &history, &mutations, defaults.get(), &clock}));
    view.resize(320, 600);
    view.show();
    // Attached after the view is shown, so nothing announced while the view was being built is
    // counted.
    QSignalSpy changes(&view.model().sheetSync(), &SheetSyncLineModel::displayChanged);
    QWidget* line = view.sheetSyncLine();
    EXPECT_FALSE(line->isVisible());

    DayState day;
    day.sheetSync = DaySheetSync{true, std::nullopt, DaySheetSyncState::paused};
    showDay(day);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->accessibleName(),
              u"Sheet sync is paused. Your coach will not see new entries until it resumes."_qs);

    // Another day with the same sync leaves the line alone.
    day.totals = macros(900, 60, 80, 30);
    // The day store does change here, as the totals are new, but the sync record is the same. The
    // count staying at 1 shows that the model compares what it displays.
    showDay(day);
    EXPECT_EQ(changes.count(), 1);

    day.sheetSync = DaySheetSync{true, std::nullopt, DaySheetSyncState::ok};
    showDay(day);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(line->accessibleName(), u"Coach sheet connected"_qs);

    // Without a day there is no sync record, so the line hides again, and that too is announced
    // once.
    showDay(std::nullopt);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_FALSE(line->isVisible());
}

TEST_F(ChatDrawerTest, TheGaugeOpensTheGenderSheetWhichSavesAtOnce) {
    DayState day;
    day.targets = macros(2000, 150, 200, 70);
    day.gender = DayGender::female;
    showDay(day);
    ChatDrawerView view(std::make_unique<ChatDrawerModel>(ChatDrawerModel::Stores{
        &app, store.get(), nullptr, &dayState, &history, &mutations, defaults.get(), &clock}));
    view.resize(320, 600);
    view.show();
    ASSERT_TRUE(view.gaugeCard()->isVisible());
    QTest::mouseClick(view.genderButton(), Qt::LeftButton);
    auto* sheet = qobject_cast<GenderSelectSheet*>(view.genderSheet().data());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_TRUE(sheet->row(GenderChoice::female)->isChecked());

    // A tap on the marked row sends nothing.
    QTest::mouseClick(sheet->row(GenderChoice::female), Qt::LeftButton);
    // The request count is checked without waiting, because a save would mark the day and become
    // busy at once, as the next step shows.
    EXPECT_TRUE(requestsTo("POST", "/api/tools/set-user-profile").empty());

    // A failed save puts the old choice back in the sheet and the day.
    backend.on("POST", "/api/tools/set-user-profile",
               FakeBackend::Response::json(400, R"({"error":"bad"})"));
    QTest::mouseClick(sheet->row(GenderChoice::preferNotToSay), Qt::LeftButton);
    // Declining to say is stored as no gender at all. The day changes before the answer arrives,
    // so the old value has to be kept for the case that the save fails.
    EXPECT_FALSE(dayState.state()->gender); // mirrored before the request
    EXPECT_TRUE(sheet->model().busy());
    // A running save keeps the sheet open.
    auto* panel = qobject_cast<QDialog*>(SheetOverlay::sheetOf(sheet));
    ASSERT_NE(panel, nullptr);
    // Closing is tried both ways, by reject() and by Escape, and neither may work while the save
    // is running.
    panel->reject();
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().busy(); }));
    EXPECT_EQ(bodyOf("POST", "/api/tools/set-user-profile"),
              (QJsonObject{{u"gender"_qs, u"prefer_not_to_say"_qs}}));
    // The 400 answer has arrived by now: the mark in the sheet and the gender in the day store are
    // both back at female, and the error line says why.
    EXPECT_TRUE(sheet->row(GenderChoice::female)->isChecked());
    EXPECT_EQ(dayState.state()->gender, DayGender::female);
    EXPECT_EQ(sheet->errorLine()->text(), u"Could not update. Please try again."_qs);

    // A good one plays the haptic and reloads the viewed day.
    backend.on("POST", "/api/tools/set-user-profile", FakeBackend::Response::json(200, "{}"));
    // The reload after a good save reads the day from here, and its gender agrees with the choice
    // just made.
    backend.on("GET", "/api/chat/day-state",
               FakeBackend::Response::json(200, R"({"gender":"male"})"));
    Haptics::clearRecorded();
    QTest::mouseClick(sheet->row(GenderChoice::male), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().busy(); }));
    EXPECT_TRUE(sheet->errorLine()->isHidden());
    EXPECT_EQ(Haptics::recorded(), QStringList{u"impact.light"_qs});
    // showDay had loaded a day in 2020, so a loaded date equal to the app's current one proves
    // that the save reloaded the day being viewed, not the one the store held.
    EXPECT_EQ(dayState.loadedDate(), app.currentDate());
    panel->reject();
    // The view's pointer to the sheet is cleared only when the sheet is destroyed, which happens
    // some time after the close, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !view.genderSheet(); }));
}

TEST(DrawerDayRowTest, RowMarkersFadeAndTheStreamingDotsPulse) {
    ChatHistoryStore::DayRow day;
    day.threadLocalDate = u"2026-03-10"_qs;
    DrawerDayRow row({day, false, false, false, {}});
    EXPECT_EQ(row.markerOpacity(DrawerDayRow::Marker::unread), 0);

    // The row now has a running reply and an unread mark. Existing rows fade such changes in, so
    // the opacity is below 1 straight after the call and reaches 1 later.
    row.setFields({day, false, true, true, {}});
    EXPECT_LT(row.markerOpacity(DrawerDayRow::Marker::unread), 1); // not at once
    ASSERT_TRUE(waitUntil([&] {
        return row.markerOpacity(DrawerDayRow::Marker::unread) == 1 &&
               row.markerOpacity(DrawerDayRow::Marker::streaming) == 1;
    }));
    const qreal phase = row.pulsePhase();
    // Only a change of phase is asked for, not a value, because the pulse keeps running while the
    // row is streaming.
    ASSERT_TRUE(waitUntil([&] { return row.pulsePhase() != phase; }));

    // A new row shows its markers as they are; without motion changes are at once.
    DrawerDayRow shown({day, false, true, true, {}});
    EXPECT_EQ(shown.markerOpacity(DrawerDayRow::Marker::streaming), 1);
    // Reduced motion belongs to the shared Appearance. While it is on, setFields has to reach the
    // final opacity within the call, and the last line of the test turns it off again.
    Appearance::current().setReduceMotion(true);
    shown.setFields({day, false, false, false, {}});
    EXPECT_EQ(shown.markerOpacity(DrawerDayRow::Marker::streaming), 0);
    EXPECT_EQ(shown.markerOpacity(DrawerDayRow::Marker::unread), 0);
    Appearance::current().setReduceMotion(false);
}

TEST_F(ChatDrawerTest, GenderSheetSnapshot) {
    DayState day;
    day.gender = DayGender::male;
    showDay(day);
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // A new sheet for each scheme, with its model reading the gender from the day store, so
        // the male row is already marked without a click.
        GenderSelectSheet sheet(std::make_unique<GenderSelectModel>(&dayState, &api, nullptr));
        Snapshot::render(&sheet, {380, 360}, scheme, u"GenderSelectSheet"_qs);
        EXPECT_TRUE(sheet.row(GenderChoice::male)->isChecked());
    }
}

// In the smallest window the drawer is as tall as the window: under the
// paused sync's banner, with the body gauge shown, its history still shows
// several whole rows.
TEST_F(ChatDrawerTest, TheHistoryKeepsRoomForSeveralRowsInTheSmallestWindow) {
    // Today (one line) above past days with a weight (two lines each).
    QJsonArray past;
    // Four past days from the backend and today's row make five. Each past day carries a weight,
    // which gives it a second line and makes the rows as tall as they commonly get here.
    for (int days = 1; days <= 4; ++days)
        past.append(QJsonObject{
            {"id", QStringLiteral("T%1").arg(days)},
            {"threadLocalDate", DayKey::offsetDays(-days, QDateTime::currentDateTime())},
            {"createdAt", "2025-01-01T00:00:00Z"},
            {"weightKg", 72.5}});
    backend.on("GET", "/api/chat/threads",
               FakeBackend::Response::json(
                   200, QJsonDocument(QJsonObject{{"threads", past}}).toJson().toStdString()));
    DayState day;
    day.streak.current = 3;
    day.targets = macros(2000, 150, 200, 70);
    day.totals = macros(1240, 90, 120, 40);
    day.sheetSync = DaySheetSync{true, std::nullopt, DaySheetSyncState::paused};
    showDay(day);
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        ChatDrawerView view(std::make_unique<ChatDrawerModel>(ChatDrawerModel::Stores{
            &app, store.get(), nullptr, &dayState, &history, &mutations, defaults.get(), &clock}));
        Snapshot::render(&view, {320, 600}, scheme, u"ChatDrawerView-800x600-paused"_qs,
                         [&](QWidget*) {
                             // The picture must wait for the five rows and for the banner, as the
                             // banner takes height away from the history and measuring before it
                             // shows would give too good a result.
                             waitUntil([&] {
                                 return !history.isRefreshing() && view.rows().size() >= 5 &&
                                        view.sheetSyncLine()->isVisible();
                             });
                             LayoutCheck::waitUntilSettled(&view);
                         });
        ASSERT_GE(view.rows().size(), 5);
        // The steps up from a row are its container, the scroll area's viewport and the scroll
        // area. Another layer of nesting in the view would make this point at the wrong widget.
        auto* scroll = view.rows().first()->parentWidget()->parentWidget()->parentWidget();
        const QRect shown(scroll->mapTo(&view, QPoint()), scroll->size());
        int whole = 0;
        for (DrawerDayRow* row : view.rows())
            whole += shown.contains(QRect(row->mapTo(&view, QPoint()), row->size())) ? 1 : 0;
        EXPECT_GE(whole, 3) << "history " << shown.height() << " px high, rows "
                            << view.rows().first()->height() << " px";
    }
}
