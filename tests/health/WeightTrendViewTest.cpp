#include "health/views/WeightTrendView.h"

#include "cache/LocalCache.h"
#include "day/DayKey.h"
#include "day/DayScreenWorld.h"
#include "health/AppleHealthSyncSectionModel.h"
#include "health/HealthKitService.h"
#include "health/HealthWeightSyncStore.h"
#include "health/WeightHistoryStore.h"
#include "health/WeightTrendModel.h"
#include "health/WeightTrendRowModel.h"
#include "health/views/AppleHealthSyncSection.h"
#include "health/views/WeightHealthPushSheet.h"
#include "health/views/WeightHistoryListView.h"
#include "health/views/WeightTrendChart.h"
#include "health/views/WeightTrendRow.h"
#include "net/RestMutationSignal.h"
#include "platform/HealthStore.h"
#include "support/Await.h"
#include "support/Snapshot.h"
#include "ui/ActivitySpinner.h"
#include "ui/SheetOverlay.h"
#include "ui/ToggleSwitch.h"

#include <QChartView>
#include <QDateTimeEdit>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

// The weight trend screen, its history list, the trend row and the health
// sync block as widgets, clicked through, with pictures in light and dark.

namespace {

DayState::WeightSample weighIn(const QString& id, double kg, const QString& loggedAt,
                               const std::optional<QString>& source = std::nullopt) {
    DayState::WeightSample s;
    s.id = id;
    s.weightKg = kg;
    s.loggedAt = loggedAt;
    s.source = source;
    return s;
}

std::string array(const QList<DayState::WeightSample>& samples) {
    QJsonArray list;
    for (const auto& s : samples)
        list.append(s.toJson());
    return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();
}

struct ViewWorld : DayScreenWorld {
    LocalCache localCache{sandbox.path("data/LocalCache.store"), &defaults, clock};
    WeightHistoryStore history{&api, &localCache};
    RestMutationSignal mutations;
    UnavailableHealthStore healthStore;
    HealthKitService health{&healthStore};
    QList<DayState::WeightSample> samples;

    ViewWorld() {
        const QList<QString> sources{"manual", "ble_scale", "apple_health"};
        for (int day = 0; day < 40; day += 2) {
            samples << weighIn(QString("w%1").arg(day), 82 - day * 0.04 + (day % 3) * 0.3,
                               at(-day, day % 4 ? "07:10" : "21:40"), sources[day % 3]);
        }
        serve(DayJson::day(today()));
        answerHistory(samples);
        await(history.refresh());
    }
    void answerHistory(const QList<DayState::WeightSample>& list) {
        backend.on("POST", "/api/tools/get-weight-history",
                   [this, list](const FakeBackend::Request& request) {
                       const QJsonObject body = bodyOf(request);
                       if (body.contains("limit"))
                           return FakeBackend::Response::json(200, array(list));
                       QList<DayState::WeightSample> day;
                       for (const auto& s : list) {
                           if (DayKey::fromInstant(*parseWeightDate(s.loggedAt)) ==
                               body.value("localDate").toString())
                               day << s;
                       }
                       return FakeBackend::Response::json(200, array(day));
                   });
    }
    QString at(int days, const QString& time) const {
        const QDate day = clock.now().toLocalTime().date().addDays(days);
        return QDateTime(day, QTime::fromString(time, QStringLiteral("HH:mm")))
            .toUTC()
            .toString(Qt::ISODate);
    }
    void showRecent(const QList<DayState::WeightSample>& list) {
        QJsonObject day = DayJson::day(today());
        QJsonArray recent;
        for (const auto& s : list)
            recent.append(s.toJson());
        day.insert("recentWeights", recent);
        show(day);
    }
    WeightTrendModel* makeTrend() {
        return new WeightTrendModel({&api, &history, &dayState, &mutations, &health, &clock},
                                    WeightRange::month);
    }
};

// Clicks the middle of a history row.
void clickRow(WeightHistoryListView* list, int row) {
    QTest::mouseClick(list->rows(), Qt::LeftButton, {}, list->rowRect(row).center());
}

} // namespace

TEST(WeightTrendViewTest, PillsPointsDaysSelectionAndRemovalWorkThroughTheScreen) {
    ViewWorld world;
    QDialog dialog;
    auto* view = new WeightTrendView(world.makeTrend(), true, &dialog);
    dialog.resize(520, 760);
    dialog.show();
    WeightTrendModel* trend = view->model();
    WeightHistoryListModel* list = trend->list();
    WeightHistoryListView* history = view->history();

    EXPECT_TRUE(view->rangePill(1)->isChecked());
    QTest::mouseClick(view->rangePill(2), Qt::LeftButton);
    EXPECT_EQ(trend->range(), WeightRange::threeMonths);
    EXPECT_TRUE(view->rangePill(2)->isChecked());
    EXPECT_EQ(list->windowDays(), 90);

    // A tap on the chart opens the nearest day below and brings it into view.
    view->chart()->selectAt(view->chart()->width() - 2);
    const QString today = "day-" + world.today();
    ASSERT_TRUE(list->expanded().contains(world.today()));
    ASSERT_TRUE(waitUntil([&] { return list->rowOf("w0") == list->rowOf(today) + 1; }));

    // A day row's click closes and opens it.
    const int twoDaysAgo = list->rowOf("day-" + world.offset(-2));
    clickRow(history, twoDaysAgo);
    ASSERT_TRUE(waitUntil([&] { return list->rowOf("w2") == twoDaysAgo + 1; }));

    // A long press selects; the bar removes the selection.
    const QRect w2 = history->rowRect(list->rowOf("w2"));
    QTest::mousePress(history->rows(), Qt::LeftButton, {}, w2.center());
    ASSERT_TRUE(waitUntil([&] { return list->selectionMode(); }));
    QTest::mouseRelease(history->rows(), Qt::LeftButton, {}, w2.center());
    EXPECT_TRUE(history->selectionBar()->isVisible());
    EXPECT_EQ(history->findChild<QLabel*>("WeightSelectionCount")->text(), "1 selected");
    EXPECT_TRUE(history->removeButton()->isEnabled());

    world.backend.on("POST", "/api/tools/delete-weight", FakeBackend::Response::json(500, "{}"));
    QTest::mouseClick(history->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(history->selectionBar()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !list->busy(); }));
    EXPECT_EQ(history->sectionTitle()->text(), "Couldn't remove that. Try again.");
    EXPECT_GE(list->rowOf("w2"), 0); // the reload brought it back

    QSignalSpy closed(view, &WeightTrendView::closeRequested);
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
}

TEST(WeightTrendViewTest, TheWeightAxisMarksSitOnTheKilogramsTheyRead) {
    WeightTrendChart chart(false);
    const QDateTime start(QDate(2026, 3, 1), QTime(0, 0));
    const double weights[] = {73.3, 72.9, 74.1, 72.6, 73.8};
    QList<WeightPoint> points;
    for (int day = 0; day < 5; ++day)
        points.append({QUuid::createUuid(), start.addDays(day), weights[day], weights[day] - 0.2});
    chart.setPoints(points, WeightRange::month, start.addDays(4));

    auto* view = chart.findChild<QChartView*>();
    ASSERT_NE(view, nullptr);
    const QList<QAbstractAxis*> axes = view->chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    auto* axis = qobject_cast<QValueAxis*>(axes.first());
    ASSERT_NE(axis, nullptr);
    // Every value the chart draws stays inside the axis.
    EXPECT_LE(axis->min(), 72.4 - 1.0);
    EXPECT_GE(axis->max(), 74.1 + 1.0);
    ASSERT_GE(axis->tickCount(), 2);
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    for (int i = 0; i < axis->tickCount(); ++i) {
        const double mark = axis->min() + i * step;
        EXPECT_NEAR(mark, std::round(mark), 1e-9) << "a mark at " << mark << " kg";
    }
}

TEST(WeightTrendViewTest, TheLastDayInViewGrowsTheWindowWhileOlderWeighInsExist) {
    ViewWorld world;
    world.samples << weighIn("old", 85, world.at(-70, "08:00"));
    world.answerHistory(world.samples);
    await(world.history.refresh());
    WeightTrendView view(world.makeTrend(), false);
    view.resize(480, 700);
    view.show();
    EXPECT_EQ(view.closeButton(), nullptr);
    QScrollArea* scroll = view.history()->scrollArea();
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(20);
    }
    EXPECT_EQ(view.model()->list()->windowDays(), 90);
}

TEST(WeightTrendViewTest, Pictures) {
    ViewWorld world;
    const auto trend = [&] {
        auto* view = new WeightTrendView(world.makeTrend(), true);
        view->model()->list()->toggleDay(world.clock.now().toLocalTime().date().addDays(-2));
        return view;
    };
    const auto settle = [](QWidget*) { QTest::qWait(150); };
    renderBoth("WeightTrendView", QSize(800, 600), trend, settle);
    renderBoth("WeightTrendView-wide", QSize(1280, 800), trend, settle);
    renderBoth(
        "WeightTrendView-selecting", QSize(800, 600),
        [&] {
            auto* view = trend();
            view->model()->list()->beginSelection("w2");
            return view;
        },
        [](QWidget* widget) {
            auto* view = static_cast<WeightTrendView*>(widget);
            view->history()->centreOnRow(view->model()->list()->rowOf("w2"));
            QTest::qWait(150);
        });
    renderBoth("WeightTrendRow", 420, [&] {
        world.showRecent(world.samples);
        return new WeightTrendRow(new WeightTrendRowModel(&world.dayState));
    });

    AppDataSandbox sandbox;
    UserDefaults defaults(sandbox.path("data/UserDefaults.cbor"));
    HealthWeightSyncStore sync(&world.health, &defaults);
    renderBoth("AppleHealthSyncSection-hint", 420, [&] {
        auto* model = new AppleHealthSyncSectionModel(&sync);
        auto* section = new AppleHealthSyncSection(model);
        section->toggle()->click(); // springs back, with the hint
        EXPECT_FALSE(section->toggle()->isChecked());
        EXPECT_FALSE(section->hint()->isHidden());
        return section;
    });

    world.answerHistory({});
    world.history.clear();
    world.show(DayJson::day(world.today()));
    renderBoth("WeightTrendView-empty", QSize(800, 600), [&] {
        auto* view = new WeightTrendView(world.makeTrend(), false);
        EXPECT_EQ(view->findChild<QLabel*>("WeightTrendAverage")->text(), "\u2014");
        EXPECT_FALSE(view->findChild<QLabel*>("WeightTrendEmpty")->isHidden());
        return view;
    });
    renderBoth("WeightTrendRow-empty", 420,
               [&] { return new WeightTrendRow(new WeightTrendRowModel(&world.dayState)); });
}

TEST(WeightTrendViewTest, HealthOnAWeighInPresentsThePushSheetWhichDoneCloses) {
    ViewWorld world;
    // In a window that presents sheets inside it, as the app's does.
    QWidget window;
    window.resize(800, 700);
    SheetOverlay* overlay = SheetOverlay::install(&window);
    WeightTrendView view(world.makeTrend(), false);
    view.setParent(&window);
    view.resize(480, 700);
    window.show();
    WeightHistoryListModel* list = view.model()->list();
    list->toggleDay(world.clock.now().toLocalTime().date().addDays(-2));
    ASSERT_TRUE(waitUntil([&] { return list->rowOf("w2") >= 0; }));
    list->offerToHealth(list->rowOf("w2"));
    QDialog* dialog = view.history()->pushSheet();
    ASSERT_NE(dialog, nullptr);
    // A panel over the window's scrim, not a window of its own.
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(overlay->top(), dialog);
    auto* sheet = dialog->findChild<WeightHealthPushSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->pushButton()->isEnabled()); // no health store here
    EXPECT_EQ(sheet->datePicker()->dateTime(), *parseWeightDate(world.samples[1].loggedAt));
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !list->pushTarget().has_value(); }));
    EXPECT_EQ(view.history()->pushSheet(), nullptr);
}

TEST(WeightTrendViewTest, TheKeyboardMovesThroughTheDaysAndOpensThem) {
    ViewWorld world;
    WeightTrendView view(world.makeTrend(), false);
    view.resize(480, 700);
    view.show();
    WeightHistoryListModel* list = view.model()->list();
    QWidget* rows = view.history()->rows();
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Down);
    // Two days back, the day with w2 (82.52 kg).
    EXPECT_EQ(rows->accessibleDescription(), list->dayLabel(list->item(2).day) + ", 82.5 kg");
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return list->rowOf("w2") == 3; }));
    QTest::keyClick(rows, Qt::Key_Return); // closes it again
    EXPECT_EQ(list->rowOf("w2"), -1);
}
