#include "DayScreenWorld.h"
#include "day/WeekDataStore.h"
#include "day/WeekViewModel.h"
#include "day/views/WeekBarChart.h"
#include "day/views/WeekView.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/QtPrinters.h"
#include "support/Snapshot.h"
#include "ui/ActivitySpinner.h"

#include <QAbstractButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The week summary: the days of the anchor's week, each day's row from its
// state (fetched straight from the backend, failures as empty days), the
// figures and the bars derived from the rows, and the screen over the fake
// backend.

namespace {

QJsonObject macros(qint64 kcal, double protein, double carbs, double fat) {
    return {{"kcal", kcal}, {"proteinG", protein}, {"carbsG", carbs}, {"fatG", fat}};
}

DayState stateOf(const QJsonObject& json) {
    return DayState::fromJson(JsonReader(json));
}

// Starts from a placeholder and fills only the fields the bar functions are tested on. The
// defaults describe a settled, good day with a 2000 kcal target, so a case spells out just what
// differs. The date key is always 3 March, whatever the label says.
WeekDayRow row(const QString& label, std::optional<double> kcal,
               std::optional<double> target = 2000, std::optional<bool> settled = true,
               DayHitState hit = DayHitState::good) {
    WeekDayRow r = WeekDayRow::placeholder(QStringLiteral("2025-03-03"), label);
    r.kcal = kcal;
    r.kcalTarget = target;
    r.daySettled = settled;
    r.hitState = hit;
    return r;
}

// Serves each day of the week by its "date" query: a state with the given
// totals, or an error status.
struct WeekBackend : BackendFixture {
    // Local noon converted to UTC is still the same instant, so it reads as 5 March again in local
    // time, whatever zone the tests run in.
    ManualClock clock{QDateTime(QDate(2025, 3, 5), QTime(12, 0)).toUTC()};
    std::map<QString, int> failures; // day key -> status
    std::map<QString, QJsonObject> days;

    WeekBackend() {
        signIn();
        // The handler captures this and reads both maps when a request arrives, not when it is
        // registered. A test may therefore fill them at any time before the load starts.
        backend.on("GET", "/api/chat/day-state", [this](const FakeBackend::Request& request) {
            const auto it = request.query.find("date");
            const QString key =
                it == request.query.end() ? QString() : QString::fromStdString(it->second);
            // Failures are looked up first, so a day listed in both maps answers with its error
            // status.
            if (const auto failure = failures.find(key); failure != failures.end())
                return FakeBackend::Response::json(failure->second, R"({"error":"nope"})");
            // A day in neither map still succeeds, but without totals or targets, so its row has
            // no calories rather than 0.
            QJsonObject day{{"date", key}, {"streak", QJsonObject{{"current", 0}, {"longest", 0}}}};
            if (const auto found = days.find(key); found != days.end())
                day = found->second;
            return FakeBackend::Response::json(200, JsonWriter::encode(day).toStdString());
        });
    }
};

} // namespace

TEST(WeekSummaryTest, TheWeekRunsMondayToSundayAroundTheAnchor) {
    const QDateTime now = QDateTime(QDate(2025, 3, 5), QTime(12, 0));
    struct Case {
        const char* anchor;
        QDate first;
    };
    // Monday is found by stepping back from the anchor: 1 January 2025 is a Wednesday, two days
    // after 30 December 2024. Anchors that don't parse as a real day in the padded form, such as
    // 30 February, fall back to the week of now.
    const Case cases[] = {
        {"2025-01-01", QDate(2024, 12, 30)}, // a Wednesday across the year's end
        {"2025-03-09", QDate(2025, 3, 3)},   // a Sunday ends its week
        {"2025-03-03", QDate(2025, 3, 3)},   // a Monday starts it
        {"", QDate(2025, 3, 3)},             // no anchor: the week of now
        {"2025-3-5", QDate(2025, 3, 3)},     // not a day key: likewise
        {"2025-02-30", QDate(2025, 3, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        const QList<WeekDataStore::WeekDay> days =
            WeekDataStore::weekDays(QString::fromLatin1(c.anchor), now);
        // Must be an ASSERT: the loop below indexes seven entries and would read past a shorter
        // list.
        ASSERT_EQ(days.size(), 7);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(days[i].date, c.first.addDays(i));
            EXPECT_EQ(days[i].key, c.first.addDays(i).toString(Qt::ISODate));
            EXPECT_EQ(days[i].label, WeekDataStore::weekdayLabels()[i]);
        }
    }
    EXPECT_EQ(WeekDataStore::weekDays("2025-01-01", now).last().key, "2025-01-05");
    EXPECT_EQ(WeekDataStore::weekdayLabels(),
              QStringList({"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"}));
}

TEST(WeekSummaryTest, ADayRowReadsItsStateAndJudgesItAgainstItsTargets) {
    const WeekDataStore::WeekDay monday{QDate(2025, 3, 3), "2025-03-03", "MON"};
    const QJsonObject base{{"streak", QJsonObject{{"current", 0}, {"longest", 0}}}};
    // Leaves the key out altogether when an object is empty, so the cases test an absent totals or
    // targets field, not an empty one.
    const auto with = [&](QJsonObject totals, QJsonObject targets) {
        QJsonObject json = base;
        if (!totals.isEmpty())
            json.insert("totals", totals);
        if (!targets.isEmpty())
            json.insert("targets", targets);
        return stateOf(json);
    };
    const QJsonObject target = macros(2000, 150, 200, 60);
    struct Case {
        const char* what;
        DayState state;
        DayHitState hit;
    };
    // The macros decide first. In the first case each is exactly 5 g off, which still counts as a
    // hit, and the 600 kcal surplus is then ignored. Once a macro misses, only surplus energy
    // matters: 50 over is still warn, 51 over is bad, and 500 under is merely warn. Without totals
    // or a calorie target there is no verdict, even if all macros match.
    const Case cases[] = {
        {"every macro within 5 g, energy far off", with(macros(2600, 145, 205, 55), target),
         DayHitState::good},
        {"a macro 5.1 g off, energy 50 over", with(macros(2050, 144.9, 200, 60), target),
         DayHitState::warn},
        {"a macro off, energy 51 over", with(macros(2051, 100, 200, 60), target), DayHitState::bad},
        {"a macro off, energy under", with(macros(1500, 100, 200, 60), target), DayHitState::warn},
        {"no totals", with({}, target), DayHitState::noData},
        {"targets without kcal",
         with(macros(2000, 150, 200, 60),
              QJsonObject{{"proteinG", 150}, {"carbsG", 200}, {"fatG", 60}}),
         DayHitState::noData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WeekDataStore::makeRow(monday, c.state).hitState, c.hit);
    }
    // Missing totals must stay absent instead of turning into 0, because a 0 would count as a day
    // in the averages. The target is read independently of them.
    const WeekDayRow noTotals = WeekDataStore::makeRow(monday, with({}, target));
    EXPECT_EQ(noTotals.kcal, std::nullopt);
    EXPECT_EQ(noTotals.proteinG, std::nullopt);
    EXPECT_EQ(noTotals.kcalTarget, 2000.0);
    const WeekDayRow noTargetKcal = WeekDataStore::makeRow(
        monday, with(macros(1850, 120, 1, 1), QJsonObject{{"proteinG", 150}}));
    EXPECT_EQ(noTargetKcal.kcalTarget, std::nullopt);
    EXPECT_EQ(noTargetKcal.kcal, 1850.0);
    EXPECT_EQ(noTargetKcal.proteinG, 120.0);
    // Absent flags stay absent (or false), a weight is read.
    EXPECT_EQ(noTargetKcal.daySettled, std::nullopt);
    EXPECT_FALSE(noTargetKcal.hasPhotoEstimates);
    EXPECT_EQ(noTargetKcal.latestWeightKg, std::nullopt);
    QJsonObject full = base;
    full.insert("daySettled", false);
    full.insert("hasPhotoEstimates", true);
    // The weight is taken although loggedAt holds no valid time, so the row doesn't depend on that
    // field.
    full.insert("latestWeight", QJsonObject{{"weightKg", 80.4}, {"loggedAt", "x"}});
    const WeekDayRow flagged = WeekDataStore::makeRow(monday, stateOf(full));
    EXPECT_EQ(flagged.daySettled, false);
    EXPECT_TRUE(flagged.hasPhotoEstimates);
    EXPECT_EQ(flagged.latestWeightKg, 80.4);
    // No state at all gives exactly the placeholder, which is how a failed day ends up looking the
    // same as one not yet loaded.
    EXPECT_EQ(WeekDataStore::makeRow(monday, std::nullopt),
              WeekDayRow::placeholder("2025-03-03", "MON"));
}

TEST(WeekSummaryTest, LoadShowsPlaceholdersAtOnceAndFailedDaysStayEmpty) {
    WeekBackend world;
    QJsonObject tuesday{{"date", "2025-03-04"},
                        {"streak", QJsonObject{{"current", 0}, {"longest", 0}}},
                        {"totals", macros(1900, 130, 180, 60)},
                        {"targets", macros(2000, 130, 180, 60)},
                        {"daySettled", true}};
    world.days["2025-03-04"] = tuesday;
    world.failures["2025-03-06"] = 500; // Thursday
    world.failures["2025-03-07"] = 401; // Friday: an expired sign-in is only an empty day
    // The store is given pointers to the world's api and clock. Declaring it after the world means
    // it is destroyed first.
    WeekDataStore store(&world.api, &world.clock);
    // Attached before the load so that the placeholder notification is counted too.
    QSignalSpy rows(&store, &WeekDataStore::rowsChanged);

    store.load("2025-03-05");
    EXPECT_TRUE(store.isLoading());
    EXPECT_EQ(store.weekStart(), QDate(2025, 3, 3));
    EXPECT_EQ(store.weekEnd(), QDate(2025, 3, 9));
    ASSERT_EQ(store.rows().size(), 7);
    // Checked before any waiting, so these rows can only come from load itself, not from an
    // answer.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(store.rows()[i],
                  WeekDayRow::placeholder(QDate(2025, 3, 3).addDays(i).toString(Qt::ISODate),
                                          WeekDataStore::weekdayLabels()[i]));

    ASSERT_TRUE(waitUntil([&] { return !store.isLoading(); }));
    // One request per day and no more: neither the 500 nor the 401 is tried again.
    EXPECT_EQ(world.backend.requestCount(), 7u);
    ASSERT_EQ(store.rows().size(), 7);
    EXPECT_EQ(store.rows()[1].kcal, 1900.0);
    EXPECT_EQ(store.rows()[1].daySettled, true);
    EXPECT_EQ(store.rows()[1].hitState, DayHitState::good);
    EXPECT_EQ(store.rows()[3], WeekDayRow::placeholder("2025-03-06", "THU"));
    EXPECT_EQ(store.rows()[4], WeekDayRow::placeholder("2025-03-07", "FRI"));
    EXPECT_EQ(store.rows()[6].weekdayLabel, "SUN");
    // The answers are published together: a signal per day would make this 8.
    EXPECT_EQ(rows.count(), 2); // the placeholders, then the answers
}

TEST(WeekSummaryTest, RowsThatComeBackUnchangedNotifyNobody) {
    WeekBackend world;
    // With every day failing, the loaded rows equal the placeholders, which is what makes the
    // second load a change of nothing.
    for (int i = 0; i < 7; ++i)
        world.failures[QDate(2025, 3, 3).addDays(i).toString(Qt::ISODate)] = 500;
    WeekDataStore store(&world.api, &world.clock);
    store.load("2025-03-05");
    ASSERT_TRUE(waitUntil([&] { return !store.isLoading(); }));
    // The spies are created after the first load has finished, so its signals don't count here.
    QSignalSpy rows(&store, &WeekDataStore::rowsChanged);
    QSignalSpy week(&store, &WeekDataStore::weekChanged);
    // Friday lies in the same week as the Wednesday before, so the dates stay the same and the
    // placeholders match the rows already held.
    store.load("2025-03-07");
    ASSERT_TRUE(waitUntil([&] { return !store.isLoading(); }));
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(week.count(), 0);
}

TEST(WeekSummaryTest, TheFiguresOfTheWeek) {
    QList<WeekDayRow> rows;
    for (const char* label : {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"})
        rows.append(WeekDayRow::placeholder(QStringLiteral("d-") + label, label));
    // Zero settled days is a valid count, but an average or a range without values is absent
    // rather than 0.
    EXPECT_EQ(WeekViewModel::settledCount(rows), 0);
    EXPECT_EQ(WeekViewModel::averageKcal(rows), std::nullopt);
    EXPECT_EQ(WeekViewModel::weightRangeText(rows), std::nullopt);

    rows[0].daySettled = true;
    rows[1].daySettled = true;
    rows[2].daySettled = true;
    // An explicit false counts the same as an unknown flag: three of the seven are settled.
    rows[3].daySettled = false;
    rows[4].daySettled = false;
    EXPECT_EQ(WeekViewModel::settledCount(rows), 3);

    rows[0].kcal = 1999;
    rows[2].kcal = 2000;
    // Tuesday has no calories and is left out of the divisor: (1999 + 2000) / 2, not / 3.
    EXPECT_EQ(WeekViewModel::averageKcal(rows), 2000); // 1999.5 rounds up
    rows[3].kcal = 0;
    // 3999 / 3 = 1333; absent and 0 are different things here.
    EXPECT_EQ(WeekViewModel::averageKcal(rows), 1333); // a day at 0 counts

    rows[5].proteinG = 118.4;
    EXPECT_EQ(WeekViewModel::averageProteinG(rows), 118);
    rows[6].proteinG = 119.0;
    // (118.4 + 119.0) / 2 = 118.7, rounded up.
    EXPECT_EQ(WeekViewModel::averageProteinG(rows), 119);

    rows[1].latestWeightKg = 80.46;
    // A single weight makes no range.
    EXPECT_EQ(WeekViewModel::weightRangeText(rows), std::nullopt);
    rows[5].latestWeightKg = 79.94;
    EXPECT_EQ(WeekViewModel::weightRangeText(rows), "80.5 to 79.9 kg"); // earlier day first

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The locale is passed in, so the expected text doesn't depend on the machine's settings.
    EXPECT_EQ(WeekViewModel::titleText(QDate(2025, 3, 3), QDate(2025, 3, 9), english),
              "WEEK \u00b7 MAR 3 TO MAR 9");
    EXPECT_EQ(WeekViewModel::titleText(std::nullopt, QDate(2025, 3, 9), english), "WEEK");
    // Each date in the locale's own order.
    EXPECT_EQ(WeekViewModel::titleText(QDate(2025, 3, 3), QDate(2025, 3, 9),
                                       QLocale(QLocale::English, QLocale::UnitedKingdom)),
              "WEEK \u00b7 3 MAR TO 9 MAR");
    EXPECT_EQ(WeekViewModel::titleText(QDate(2025, 3, 3), QDate(2025, 3, 9),
                                       QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("WEEK \u00b7 3. MÄRZ TO 9. MÄRZ"));
}

TEST(WeekSummaryTest, BarsMeasureEnergyAgainstTheTarget) {
    struct Case {
        const char* what;
        WeekDayRow row;
        double height;
    };
    // The arguments are a full height of 120 and a ceiling of 1.5 times the target. 2000 of 2000
    // gives 1 / 1.5 * 120 = 80, and 4500 is 2.25 times the target and is cut to 120. 10 kcal would
    // be 0.4 high and is raised to 2, as is a known 0, so that a recorded day stays visible. A
    // missing or zero target or missing calories draw nothing, which also avoids dividing by zero.
    const Case cases[] = {
        {"on target", row("MON", 2000), 80},
        {"one and a half", row("MON", 3000), 120},
        {"beyond the ceiling", row("MON", 4500), 120},
        {"a sliver", row("MON", 10), 2},
        {"nothing eaten", row("MON", 0), 2},
        {"no target", row("MON", 2000, std::nullopt), 0},
        {"zero target", row("MON", 2000, 0), 0},
        {"no calories", row("MON", std::nullopt), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(WeekBarColumn::barHeight(c.row, 120, 1.5), c.height);
    }
    using Tone = WeekBarColumn::Tone;
    // The settled flag is looked at before the hit state: a bad day that isn't settled is not
    // shown as over. Among settled days only bad stands out, and even noData counts as on track.
    EXPECT_EQ(WeekBarColumn::tone(row("MON", 1, 1, true, DayHitState::bad)), Tone::over);
    EXPECT_EQ(WeekBarColumn::tone(row("MON", 1, 1, true, DayHitState::warn)), Tone::onTrack);
    EXPECT_EQ(WeekBarColumn::tone(row("MON", 1, 1, true, DayHitState::noData)), Tone::onTrack);
    EXPECT_EQ(WeekBarColumn::tone(row("MON", 1, 1, false, DayHitState::bad)), Tone::unsettled);
    EXPECT_EQ(WeekBarColumn::tone(row("MON", 1, 1, std::nullopt)), Tone::unsettled);

    // The label cuts off the fraction, whereas the averages round. Missing calories replace the
    // whole description, even for a settled day.
    EXPECT_EQ(WeekBarColumn::accessibilityLabel(row("MON", 1850.9)), "MON, 1850 kcal, settled");
    EXPECT_EQ(WeekBarColumn::accessibilityLabel(row("TUE", 900, std::nullopt, std::nullopt)),
              "TUE, 900 kcal, not settled");
    EXPECT_EQ(WeekBarColumn::accessibilityLabel(row("WED", std::nullopt)), "WED, no data");
}

TEST(WeekSummaryTest, TheScreenLoadsWhenShownAndGoesBack) {
    WeekBackend world; // today is Wednesday 5 March
    const QDate monday(2025, 3, 3);
    for (int i = 0; i < 7; ++i) {
        const QString key = monday.addDays(i).toString(Qt::ISODate);
        // Days after today come back empty (0 kcal): nothing was eaten yet,
        // so they take no part in the averages.
        const bool later = i > 2;
        // Monday to Wednesday get 1500, 1650 and 1800 kcal and 100, 101 and 102 g protein, so the
        // averages are 4950 / 3 = 1650 and 303 / 3 = 101. Counting the four later days would give
        // about 707 kcal instead.
        QJsonObject day{
            {"date", key},
            {"streak", QJsonObject{{"current", 0}, {"longest", 0}}},
            {"totals", later ? macros(0, 0, 0, 0) : macros(1500 + 150 * i, 100 + i, 150, 50)},
            {"targets", macros(2000, 120, 180, 60)},
            {"daySettled", i < 2}};
        if (i == 0 || i == 2)
            day.insert("latestWeight", QJsonObject{{"weightKg", i == 0 ? 80.46 : 79.94},
                                                   {"loggedAt", key + "T07:00:00Z"}});
        if (i == 2)
            day.insert("hasPhotoEstimates", true);
        world.days[key] = day;
    }
    int closed = 0;
    // Each call returns a fresh view without a parent, which the caller must own. The lambda holds
    // closed by reference, so the counter has to be declared before the views and outlive them.
    const auto make = [&] {
        auto* view =
            new WeekView(std::make_unique<WeekViewModel>(&world.api, &world.clock, "2025-03-05"));
        QObject::connect(view, &WeekView::closeRequested, [&closed] { ++closed; });
        return view;
    };
    std::unique_ptr<WeekView> view(make());
    EXPECT_EQ(view->titleText(), "WEEK"); // nothing loaded before it shows
    view->resize(420, 700);
    view->show();
    EXPECT_TRUE(view->model().store().isLoading());
    EXPECT_FALSE(view->spinner()->isHidden());
    // The placeholders carry no calories, protein or weights, so only the settled count has
    // anything to show.
    EXPECT_EQ(view->figureTexts(), QStringList({"Days settled: 0 of 7"}));
    ASSERT_TRUE(waitUntil([&] { return !view->model().store().isLoading(); }));
    // isHidden reports a widget's own hidden state, not that of its ancestors. The spinner's
    // parent is what gets hidden, so the check has to be made there.
    EXPECT_TRUE(view->spinner()->parentWidget()->isHidden());
    EXPECT_EQ(view->figureTexts(),
              QStringList({"Days settled: 2 of 7", "Average intake: 1650 kcal",
                           "Average protein: 101g", "Weight: 80.5 to 79.9 kg"}));
    // Only Wednesday is flagged: one day with photo estimates is enough for the note.
    EXPECT_TRUE(view->photoNoteShown());
    EXPECT_EQ(view->chart()->columns().size(), 7);
    EXPECT_EQ(view->chart()->fields().today, "2025-03-05");
    EXPECT_EQ(view->chart()->columns()[0]->accessibleName(), "MON, 1500 kcal, settled");
    // Closing is only a signal. The view stays alive afterwards, so the Escape check below can use
    // the same one.
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    // Escape goes back too, wherever the keyboard is in the page.
    QTest::keyClick(view->backButton(), Qt::Key_Escape);
    EXPECT_EQ(closed, 2);

    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        std::unique_ptr<WeekView> shown(make());
        // The callback waits for the answers, as a picture taken earlier would show the
        // placeholders.
        const QImage image =
            Snapshot::render(shown.get(), {420, 640}, scheme, "WeekView", [&](QWidget*) {
                waitUntil([&] { return !shown->model().store().isLoading(); });
            });
        expectShows(image, shown.get(),
                    {QStringLiteral("TUE, 1650 kcal, settled"), QStringLiteral("1650 kcal"),
                     QStringLiteral("80.5 to 79.9 kg")},
                    QStringLiteral("WeekView"));
    }
}

TEST(WeekSummaryTest, EveryDayFailingLeavesOnlyTheSettledCount) {
    WeekBackend world;
    std::unique_ptr<WeekView> view(
        new WeekView(std::make_unique<WeekViewModel>(&world.api, &world.clock, "2025-03-05")));
    // Set after the view exists but before it is shown. That is early enough, because showing it
    // is what starts the load.
    for (int i = 0; i < 7; ++i)
        world.failures[QDate(2025, 3, 3).addDays(i).toString(Qt::ISODate)] = 503;
    view->show();
    ASSERT_TRUE(waitUntil([&] { return !view->model().store().isLoading(); }));
    EXPECT_TRUE(view->spinner()->parentWidget()->isHidden());
    EXPECT_EQ(view->figureTexts(), QStringList({"Days settled: 0 of 7"}));
    EXPECT_FALSE(view->photoNoteShown());
    // The week is known from the anchor even when no day answers, so the title has its separator.
    // The dates after it vary with the locale and are not compared.
    EXPECT_EQ(view->titleText().left(6), QStringLiteral("WEEK \u00b7"));
    // Today (12 noon of 5 March in the world's clock) is in this week; the
    // chart gets it as its today.
    EXPECT_EQ(view->chart()->fields().today, "2025-03-05");
}
