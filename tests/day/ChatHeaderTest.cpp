/*
 * Checks the chat header both as a pure function and as a widget. The pure tests give
 * ChatHeader::derive a day, a date, a drawer flag and a locale, and compare the texts, numbers and
 * colours that come back. The widget tests build a header over an AppStore and a DayStateStore: a
 * day is put into the cache, load brings it into the store, and the header's model passes it on.
 * Hence upsertDayState comes before load, and the stores and the host are declared before the
 * header that uses them.
 */
#include "day/views/ChatHeader.h"

#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "day/ChatHeaderModel.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "day/DayTypeChipModel.h"
#include "platform/Clock.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/QtPrinters.h"
#include "support/Snapshot.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Noon on the day the header shows.
const ManualClock dayClock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};

// The day-type chip without a client, as a header that only shows the type has.
std::unique_ptr<DayTypeChipModel> shownChips(DayStateStore& dayState, const AppStore& app) {
    return std::make_unique<DayTypeChipModel>(&dayState, nullptr, &dayClock, app.currentDate());
}

// The header's own model over the app's state, as the shell builds it.
std::unique_ptr<ChatHeaderModel> headerModel(AppDayScreenHost& host, DayStateStore& dayState) {
    return std::make_unique<ChatHeaderModel>(&host, &dayState);
}

// An argument left as nullopt stays unset, which the header treats differently from zero in some
// places, such as a missing target.
DayMacros macros(std::optional<qint64> kcal, std::optional<double> p, std::optional<double> c,
                 std::optional<double> f) {
    DayMacros m;
    m.kcal = kcal;
    m.proteinG = p;
    m.carbsG = c;
    m.fatG = f;
    return m;
}

// Without a target the day has no targets at all, not just no calories. The eaten grams are fixed
// and sit around the rounding limit: 120.5 shows as 121 and 180.4 as 180. remaining is the day's
// own figure, and when it is left out the header has to subtract.
DayState day(std::optional<qint64> target, qint64 eaten,
             std::optional<double> remaining = std::nullopt) {
    DayState state;
    if (target)
        state.targets = macros(target, 150, 200, 70);
    state.totals = macros(eaten, 120.5, 180.4, 59.5);
    state.remainingKcal = remaining;
    return state;
}

// A fixed locale, so that grouped numbers such as 1,250 do not depend on the machine running the
// test.
const QLocale us(QLocale::English, QLocale::UnitedStates);

} // namespace

TEST(ChatHeaderTest, CaloriesAndSummary) {
    // The headline holds the size of the remainder without its sign; caption and isOver tell which
    // side it is on. An empty state means that the day has not loaded yet.
    struct Case {
        const char* name;
        std::optional<DayState> state;
        QString headline;
        QString caption;
        bool isOver;
        QString summary;
    };
    // By subtraction 2000 - 2150 is -150, shown as 150 over. A given remainder takes precedence:
    // 120.5 becomes 121, although 2000 - 100 would be 1,900. The side is decided after rounding,
    // so -0.4 is 0 left and not over. A remainder that is not a number gives 0, and so does the
    // largest qint64 minus -5, which does not fit the type and must not wrap round to a negative
    // value.
    const QList<Case> cases = {
        {"loading", std::nullopt, u"0"_qs, u"kcal"_qs, false, u"Loading today's totals."_qs},
        {"no targets", day(std::nullopt, 1250), u"1,250"_qs, u"kcal"_qs, false,
         u"1,250 kcal eaten. No targets yet."_qs},
        {"target 0", day(0, 1250), u"1,250"_qs, u"kcal"_qs, false,
         u"1,250 kcal eaten. No targets yet."_qs},
        {"over by subtraction", day(2000, 2150), u"150"_qs, u"kcal over"_qs, true,
         u"150 kcal over. 2,150 of 2,000 eaten."_qs},
        {"exactly on", day(2000, 2000), u"0"_qs, u"kcal left"_qs, false,
         u"0 kcal left. 2,000 of 2,000 eaten."_qs},
        {"remaining wins", day(2000, 100, 120.5), u"121"_qs, u"kcal left"_qs, false,
         u"121 kcal left. 100 of 2,000 eaten."_qs},
        {"remaining over", day(2000, 100, -120.5), u"121"_qs, u"kcal over"_qs, true,
         u"121 kcal over. 100 of 2,000 eaten."_qs},
        {"remaining rounds to 0", day(2000, 100, -0.4), u"0"_qs, u"kcal left"_qs, false,
         u"0 kcal left. 100 of 2,000 eaten."_qs},
        {"remaining not finite", day(2000, 100, std::numeric_limits<double>::quiet_NaN()), u"0"_qs,
         u"kcal left"_qs, false, u"0 kcal left. 100 of 2,000 eaten."_qs},
        {"overflowing subtraction", day(std::numeric_limits<qint64>::max(), -5), u"0"_qs,
         u"kcal left"_qs, false, u"0 kcal left. -5 of 9,223,372,036,854,775,807 eaten."_qs},
    };
    for (const auto& c : cases) {
        const auto d = ChatHeader::derive({c.state, u"2026-03-10"_qs, false, {}}, us);
        EXPECT_EQ(d.headline, c.headline) << c.name;
        EXPECT_EQ(d.caption, c.caption) << c.name;
        EXPECT_EQ(d.isOver, c.isOver) << c.name;
        EXPECT_EQ(d.summaryLabel, c.summary) << c.name;
        // The colour follows isOver alone, so a day exactly on target keeps the normal ink.
        EXPECT_EQ(d.headlineColor,
                  c.isOver ? ThemedColor(PulseColor::PulseBad) : ThemedColor(PulseColor::PulseInk))
            << c.name;
    }
    // The date plays no part in these checks, so a string that is no date will do.
    EXPECT_EQ(ChatHeader::derive({day(2000, 100), u"x"_qs, false, {}}, us).target, u"/2,000"_qs);
    EXPECT_TRUE(
        ChatHeader::derive({day(std::nullopt, 1), u"x"_qs, false, {}}, us).showsNoTargetsNote);
    // Before a day is there the details stay hidden, while the drawer button's name depends only
    // on the flag.
    EXPECT_FALSE(ChatHeader::derive({std::nullopt, u"x"_qs, false, {}}, us).showsDetails);
    EXPECT_EQ(ChatHeader::derive({std::nullopt, u"x"_qs, true, {}}, us).drawerAccessibleName,
              u"Close drawer"_qs);
}

TEST(ChatHeaderTest, WeightTrainingAndBars) {
    DayState state = day(2000, 1000);
    DayWeightSample weight;
    // Shown with one decimal, so 72.44 becomes 72.4.
    weight.weightKg = 72.44;
    // The weight counts only when the date in this timestamp is the date on show, which the second
    // derive checks with the following day.
    weight.loggedAt = u"2026-03-10T07:12:00"_qs;
    state.latestWeight = weight;
    DayTrainingEntry run;
    run.type = u"Run"_qs;
    DayTrainingEntry yoga;
    yoga.type = u"Yoga"_qs;
    state.training = QList<DayTrainingEntry>{run, yoga};
    // Two entries give two texts: joined by a space for the eye, and by a comma in the accessible
    // name.
    auto d = ChatHeader::derive({state, u"2026-03-10"_qs, false, {}}, us);
    EXPECT_EQ(d.weightText, u"72.4 kg"_qs);
    EXPECT_EQ(d.weightAccessibleName, u"Weight 72.4 kilograms"_qs);
    EXPECT_EQ(d.trainingText, u"Run Yoga"_qs);
    EXPECT_EQ(d.trainingAccessibleName, u"Training Run, Yoga"_qs);
    ASSERT_EQ(d.bars.size(), 3);
    EXPECT_EQ(d.bars[0].valueG, 121);
    EXPECT_EQ(d.bars[0].projectedG, 121); // no plan: the totals
    // Carbs are the third bar, although the macros helper takes them before fat: 180.4 rounds to
    // 180.
    EXPECT_EQ(d.bars[2].valueG, 180);

    d = ChatHeader::derive({state, u"2026-03-11"_qs, false, {}}, us); // weighed on another day
    EXPECT_EQ(d.weightText, u"log weight"_qs);
    EXPECT_EQ(d.weightAccessibleName, u"Log weight"_qs);

    DayPlan plan;
    // Once there is a plan, its totals are the projection: protein goes from 121 to 130. Carbs are
    // left out to reach the case of a plan with a gap.
    plan.unverifiedTotals = macros(1500, 130, std::nullopt, 40);
    state.plan = plan;
    // With no training list at all, the header offers to log one.
    state.training.reset();
    d = ChatHeader::derive({state, u"2026-03-10"_qs, false, {}}, us);
    EXPECT_EQ(d.bars[0].projectedG, 130);
    EXPECT_EQ(d.bars[2].projectedG, 0); // a missing projected value does not fall back
    EXPECT_EQ(d.trainingAccessibleName, u"Log training"_qs);
}

TEST(ChatHeaderTest, ButtonsSetFlagsAndSnapshot) {
    BackendFixture world;
    InMemoryDayStateCache cache;
    DayStateStore dayState(&world.api, &cache, &world.mutations);
    AppStore app(u"2026-03-10"_qs);
    AppDayScreenHost host(&app, nullptr);
    DayState state = day(2000, 2150);
    DayWeightSample weight;
    weight.weightKg = 71.9;
    weight.loggedAt = u"2026-03-10T07:00:00Z"_qs;
    state.latestWeight = weight;
    // The day has to be cached before load, because the headers below are built and read without
    // waiting for a reply.
    cache.upsertDayState(state, u"2026-03-10"_qs);
    dayState.load(u"2026-03-10"_qs);
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // A new header for each colour scheme, so nothing is carried over from the light picture
        // to the dark one. This chip has a client, unlike the one in shownChips.
        ChatHeader header(headerModel(host, dayState),
                          std::make_unique<DayTypeChipModel>(&dayState, &world.api, &dayClock,
                                                             app.currentDate()));
        Snapshot::render(&header, {380, 200}, scheme, u"ChatHeader"_qs);
    }
    ChatHeader header(headerModel(host, dayState), shownChips(dayState, app));
    // The widget formats with the default locale and not with the fixed one above, so the expected
    // text is put together with the same locale. 2000 - 2150 gives the 150 over.
    EXPECT_EQ(header.findChild<QWidget*>(u"calories"_qs)->accessibleName(),
              QLocale().toString(150) + u" kcal over. "_qs + QLocale().toString(2150) + u" of "_qs +
                  QLocale().toString(2000) + u" eaten."_qs);
}

TEST(ChatHeaderTest, TheDrawerButtonTogglesTheDrawerAndItsLabel) {
    BackendFixture world;
    InMemoryDayStateCache cache;
    DayStateStore dayState(&world.api, &cache, &world.mutations);
    AppStore app(u"2026-03-10"_qs);
    AppDayScreenHost host(&app, nullptr);
    ChatHeader header(headerModel(host, dayState), shownChips(dayState, app));
    header.resize(380, 200);
    header.show();
    // Looks the button up again at each use, so it would also find a replacement; the count at the
    // end makes sure that no second one was added.
    auto drawerButton = [&] { return header.findChild<QAbstractButton*>(u"drawerButton"_qs); };
    ASSERT_TRUE(drawerButton());
    EXPECT_EQ(drawerButton()->accessibleName(), u"Open drawer"_qs);
    QTest::mouseClick(drawerButton(), Qt::LeftButton);
    // The click has to reach the app's state through the host; the label is read only after the
    // flag has changed.
    ASSERT_TRUE(waitUntil([&] { return app.drawerOpen(); }));
    EXPECT_EQ(drawerButton()->accessibleName(), u"Close drawer"_qs);
    QTest::mouseClick(drawerButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !app.drawerOpen(); }));
    // The same button, relabelled in place.
    EXPECT_EQ(header.findChildren<QAbstractButton*>(u"drawerButton"_qs).size(), 1);
    // The face is our own symbol.
    EXPECT_TRUE(TemplateImage::exists(TemplateImage::symbolPath(u"line.3.horizontal"_qs)));
}

TEST(ChatHeaderTest, TheHeaderFollowsTheDayItIsGiven) {
    BackendFixture world;
    InMemoryDayStateCache cache;
    DayStateStore dayState(&world.api, &cache, &world.mutations);
    AppStore app(u"2026-03-10"_qs);
    AppDayScreenHost host(&app, nullptr);
    ChatHeader header(headerModel(host, dayState), shownChips(dayState, app));
    // Nothing has been loaded yet, so the header starts without targets.
    EXPECT_FALSE(header.display().hasTargets);
    // The day arrives after the header was built: its targets show.
    cache.upsertDayState(day(2000, 2150), u"2026-03-10"_qs);
    dayState.load(u"2026-03-10"_qs);
    EXPECT_TRUE(waitUntil([&] { return header.display().hasTargets; }));
    // Another viewed day retitles the header.
    const QString title = header.display().title;
    // There is no wait after this, so the header must have taken the new date by the time the call
    // returns.
    app.setCurrentDate(u"2026-03-11"_qs);
    EXPECT_NE(header.display().title, title);
}

// The header hears the day from its own model, even when its chip watches
// another store, and sets its widgets in place: the calories button and the
// log buttons it had stay, the bars come and go with the targets.
TEST(ChatHeaderTest, TheHeaderHearsTheDayItselfAndKeepsItsWidgets) {
    BackendFixture world;
    InMemoryDayStateCache cache;
    DayStateStore dayState(&world.api, &cache, &world.mutations);
    InMemoryDayStateCache otherCache;
    DayStateStore other(&world.api, &otherCache, &world.mutations);
    AppStore app(u"2026-03-10"_qs);
    AppDayScreenHost host(&app, nullptr);
    // The chip gets a store that never receives a day, so any change seen below must have come
    // through the header's own model.
    ChatHeader header(headerModel(host, dayState), shownChips(other, app));
    header.resize(380, 200);
    // isVisible is true only when the parents are shown too, so without this the checks on the
    // bars would say nothing.
    header.show();
    // These pointers are kept to compare identities later: a header that rebuilt its widgets would
    // show the same texts but fail the comparison.
    QWidget* calories = header.findChild<QWidget*>(u"calories"_qs);
    QWidget* weight = header.findChild<QWidget*>(u"weight"_qs);
    QWidget* bars = header.findChild<QWidget*>(u"macroBars"_qs);
    ASSERT_TRUE(calories && weight && bars);
    EXPECT_FALSE(bars->isVisible());
    // A button reached with the keyboard keeps the focus through the change.
    header.activateWindow();
    // A widget has the focus only while its window is active, so the focus check has to wait for
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&header));
    weight->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(weight->hasFocus());

    cache.upsertDayState(day(2000, 2150), u"2026-03-10"_qs);
    dayState.load(u"2026-03-10"_qs);
    ASSERT_TRUE(waitUntil([&] { return header.display().hasTargets; }));
    EXPECT_EQ(header.findChild<QWidget*>(u"calories"_qs), calories);
    EXPECT_EQ(header.findChild<QWidget*>(u"weight"_qs), weight);
    EXPECT_EQ(header.findChildren<QWidget*>(u"calories"_qs).size(), 1);
    // A button that was deleted and built anew would have lost the focus, even with the same name.
    EXPECT_EQ(QApplication::focusWidget(), weight);
    EXPECT_TRUE(bars->isVisible());
    EXPECT_EQ(calories->accessibleName(), QLocale().toString(150) + u" kcal over. "_qs +
                                              QLocale().toString(2150) + u" of "_qs +
                                              QLocale().toString(2000) + u" eaten."_qs);

    // A day without targets hides the bars again and shows the note.
    cache.upsertDayState(day(std::nullopt, 900), u"2026-03-10"_qs);
    // Loading the same date a second time has to replace the day already on show.
    dayState.load(u"2026-03-10"_qs);
    ASSERT_TRUE(waitUntil([&] { return !header.display().hasTargets; }));
    EXPECT_FALSE(bars->isVisible());
    EXPECT_EQ(header.findChild<QWidget*>(u"calories"_qs), calories);
}
