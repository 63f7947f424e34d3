#include "cache/LocalCache.h"
#include "day/DayScreenWorld.h"
#include "health/WeightHistoryStore.h"
#include "health/WeightMiniTrendModel.h"
#include "health/WeightQuickLogModel.h"
#include "health/views/WeightMiniTrendCard.h"
#include "health/views/WeightQuickLogSheet.h"
#include "support/Await.h"
#include "support/Gate.h"
#include "support/Snapshot.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The weight screens as widgets, clicked through, with pictures in light and
// dark (KOLVANE_SNAPSHOT_DIR).

TEST(WeightViewsTest, TheQuickLogSavesWhatIsTypedAndCloses) {
    DayScreenWorld world;
    world.answer("/api/tools/log-weight", 200, {{"id", "w1"}});
    int saved = 0;
    QDialog dialog;
    auto* model = new WeightQuickLogModel(&world.api, &world.clock, &world.dayState, world.today(),
                                          [&] { ++saved; });
    auto* sheet = new WeightQuickLogSheet(model, nullptr, &dialog);
    dialog.show();
    QPushButton* save = sheet->saveButton();
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClicks(sheet->field(), "82kg");
    EXPECT_TRUE(sheet->findChild<QLabel*>("WeightQuickLogHint")->isVisible());
    EXPECT_FALSE(save->isEnabled());
    sheet->field()->clear();
    QTest::keyClicks(sheet->field(), "82,4");
    EXPECT_FALSE(sheet->findChild<QLabel*>("WeightQuickLogHint")->isVisible());
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return saved == 1; }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo("/api/tools/log-weight").at(0)),
              (QJsonObject{{"weightKg", 82.4}}));
}

TEST(WeightViewsTest, EscapeWhileSavingNeitherClosesTheSheetNorLosesTheSave) {
    DayScreenWorld world;
    Gate gate;
    world.backend.on("POST", "/api/tools/log-weight", [&](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, R"({"id":"w1"})");
    });
    // The answer is let through however the test ends.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(&gate, [](Gate* g) { g->open(); });
    int saved = 0;
    QDialog dialog;
    auto* model = new WeightQuickLogModel(&world.api, &world.clock, &world.dayState, world.today(),
                                          [&] { ++saved; });
    auto* sheet = new WeightQuickLogSheet(model, nullptr, &dialog);
    dialog.show();
    QTest::keyClicks(sheet->field(), "82.4");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(model->busy());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "not finished yet";
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return saved == 1; }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // Once idle, Escape dismisses as usual.
    QDialog second;
    auto* idle = new WeightQuickLogSheet(
        new WeightQuickLogModel(&world.api, &world.clock, &world.dayState, world.today(), {}),
        nullptr, &second);
    second.show();
    QTest::keyClick(idle->field(), Qt::Key_Escape);
    EXPECT_FALSE(second.isVisible());
}

TEST(WeightViewsTest, QuickLogPictures) {
    DayScreenWorld world;
    world.answer("/api/tools/log-weight", 200, {{"error", "nope"}});
    renderBoth("WeightQuickLogSheet-empty", QSize(420, 560), [&] {
        auto* model = new WeightQuickLogModel(&world.api, &world.clock, &world.dayState,
                                              world.offset(-1), {});
        return new WeightQuickLogSheet(model, nullptr);
    });
    renderBoth("WeightQuickLogSheet-error", QSize(420, 560), [&] {
        auto* model =
            new WeightQuickLogModel(&world.api, &world.clock, &world.dayState, world.today(), {});
        model->setText("82.4");
        await(model->save());
        return new WeightQuickLogSheet(model, nullptr);
    });
}

TEST(WeightViewsTest, MiniTrendCardPictures) {
    DayScreenWorld world;
    LocalCache localCache{world.sandbox.path("data/LocalCache.store"), &world.defaults,
                          world.clock};
    QList<DayState::WeightSample> samples;
    for (int day = 0; day < 30; day += 2) {
        DayState::WeightSample s;
        s.id = QString::number(day);
        s.weightKg = 82 - day * 0.05 + (day % 3) * 0.3;
        s.loggedAt = world.offset(-day);
        samples.append(s);
    }
    localCache.saveWeightHistory(samples);
    WeightHistoryStore history(&world.api, &localCache);
    world.backend.on("POST", "/api/tools/get-weight-history",
                     FakeBackend::Response::json(500, "{}"));
    renderBoth("WeightMiniTrendCard", 400, [&] {
        auto* card = new WeightMiniTrendCard(
            new WeightMiniTrendModel(&history, &world.dayState, &world.clock));
        EXPECT_TRUE(card->showsTrend());
        return card;
    });
    renderBoth("WeightQuickLogSheet-withCard", QSize(420, 600), [&] {
        auto* model =
            new WeightQuickLogModel(&world.api, &world.clock, &world.dayState, world.today(), {});
        auto* card = new WeightMiniTrendCard(
            new WeightMiniTrendModel(&history, &world.dayState, &world.clock));
        return new WeightQuickLogSheet(model, card);
    });
    history.clear();
    renderBoth("WeightMiniTrendCard-empty", 400, [&] {
        auto* card = new WeightMiniTrendCard(
            new WeightMiniTrendModel(&history, &world.dayState, &world.clock));
        EXPECT_FALSE(card->showsTrend());
        return card;
    });
}
