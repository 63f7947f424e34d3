// The food estimate in the running app against the stand-in backend: from
// the day screen's button through a description, the proposal and the log,
// to the day's totals. On failure the window is saved as a PNG in
// KOLVANE_TEST_ARTIFACTS.

#include "AppGuiFixture.h"
#include "chat/views/DrawerDayRow.h"
#include "food/EstimateFlowModel.h"
#include "food/views/DepthCaptureView.h"
#include "food/views/EstimateConfirmedView.h"
#include "food/views/EstimateDescriptionForm.h"
#include "food/views/EstimateFlowView.h"
#include "food/views/EstimateInputView.h"
#include "food/views/EstimateProposalView.h"
#include "food/views/EstimateViewPieces.h"

#include <QPlainTextEdit>

namespace {

class EstimateGuiEndToEndTest : public AppGuiFixture {
protected:
    // Describes "lentil soup" in the sheet, logs the proposal and closes the
    // confirmation with Done.
    void logLentilSoup(EstimateFlowView* flow) {
        auto* input = qobject_cast<EstimateInputView*>(flow->screen());
        ASSERT_NE(input, nullptr);
        ASSERT_NO_FATAL_FAILURE(click(input->modePicker()->segment(1)));
        EXPECT_EQ(input->modePicker()->segment(1)->text(), "Description");
        auto* description = visibleChild<EstimateDescriptionForm>(input);
        ASSERT_NE(description, nullptr);
        description->descriptionField()->setFocus();
        QTest::keyClicks(description->descriptionField(), QStringLiteral("lentil soup"));
        EXPECT_EQ(input->submitButton()->text(), "Analyze");
        ASSERT_NO_FATAL_FAILURE(click(input->submitButton()));

        EstimateProposalView* review = nullptr;
        expectSoon(
            [&] {
                return (review = qobject_cast<EstimateProposalView*>(flow->screen())) != nullptr;
            },
            "the proposal");
        ASSERT_NE(review, nullptr);
        EXPECT_EQ(flow->title(), "Review estimate");
        EXPECT_EQ(flow->model().proposal()->name, "Lentil soup");
        EXPECT_EQ(review->logButton()->text(), "Log this estimate");
        ASSERT_NO_FATAL_FAILURE(click(review->logButton()));

        EstimateConfirmedView* confirmed = nullptr;
        expectSoon(
            [&] {
                return (confirmed = qobject_cast<EstimateConfirmedView*>(flow->screen())) !=
                       nullptr;
            },
            "the confirmation");
        ASSERT_NE(confirmed, nullptr);
        EXPECT_EQ(confirmed->display().title, "Logged");
        EXPECT_EQ(confirmed->display().foodName, "Lentil soup");
        auto* done = confirmed->findChild<QAbstractButton*>(QStringLiteral("doneButton"));
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->text(), "Done");
        ASSERT_NO_FATAL_FAILURE(click(done));
        expectSoon([&] { return visibleAnywhere<EstimateFlowView>() == nullptr; },
                   "the sheet to close");
        EXPECT_FALSE(services->appStore().estimateSheetOpen());
    }
};

TEST_F(EstimateGuiEndToEndTest, ADescribedFoodIsEstimatedLoggedAndCounted) {
    // One column: the day screen carries its own input bar.
    openApp({430, 900});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("estimate@example.com")));

    DayBodyView* day = nullptr;
    expectSoon(
        [&] {
            day = visibleChild<DayBodyView>(window);
            return day && day->model().dayState().state().has_value();
        },
        "today's day");
    ASSERT_NE(day, nullptr);
    DayStateStore& dayStore = day->model().dayState();
    const auto eatenKcal = [&] {
        const auto& state = dayStore.state();
        return state && state->totals && state->totals->kcal ? *state->totals->kcal : 0;
    };
    const qint64 kcalBefore = eatenKcal();

    QAbstractButton* open = nullptr;
    expectSoon(
        [&] {
            return (open = qobject_cast<QAbstractButton*>(
                        visibleNamed(QStringLiteral("Add a food estimate")))) != nullptr;
        },
        "the day screen's estimate button");
    ASSERT_NO_FATAL_FAILURE(click(open));

    EstimateFlowView* flow = nullptr;
    expectSoon([&] { return (flow = visibleAnywhere<EstimateFlowView>()) != nullptr; },
               "the estimate sheet");
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->title(), "Add a food estimate");
    ASSERT_NO_FATAL_FAILURE(logLentilSoup(flow));
    expectSoon([&] { return eatenKcal() > kcalBefore; }, "today's totals to grow");
}

// A food estimated from the account sheet, opened from the drawer, counts in
// the drawer's Today row as it does in the day, with no reopening of the
// drawer.
TEST_F(EstimateGuiEndToEndTest, AnEstimateFromTheAccountSheetCountsInTheDrawersTodayRow) {
    openApp({1400, 900});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("drawer-estimate@example.com")));
    const auto todayRow = [&]() -> DrawerDayRow* {
        for (DrawerDayRow* row : window->findChildren<DrawerDayRow*>()) {
            if (row->isVisible() && row->display().title == QLatin1String("Today"))
                return row;
        }
        return nullptr;
    };
    DayBodyView* dayView = nullptr;
    expectSoon([&] { return (dayView = visibleChild<DayBodyView>(window)) != nullptr; },
               "today's day");
    ASSERT_NE(dayView, nullptr);
    DayStateStore& dayStore = dayView->model().dayState();
    const auto dayKcal = [&]() -> QString {
        const auto& state = dayStore.state();
        return QStringLiteral("%1 kcal").arg(
            state && state->totals && state->totals->kcal ? *state->totals->kcal : 0);
    };
    // The account button is in the drawer, which stays open behind the sheet.
    ASSERT_NO_FATAL_FAILURE(openAccountSheet());
    DrawerDayRow* row = nullptr;
    expectSoon([&] { return (row = todayRow()) != nullptr && row->display().kcal == dayKcal(); },
               "the drawer's Today row");
    ASSERT_NE(row, nullptr);
    const QString before = dayKcal();
    AccountSheet* sheet = nullptr;
    expectSoon([&] { return (sheet = visibleAnywhere<AccountSheet>()) != nullptr; },
               "the account sheet");
    ASSERT_NE(sheet, nullptr);
    QAbstractButton* estimate = nullptr;
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->accessibleName() == QLatin1String("Add a food estimate"))
            estimate = button;
    }
    ASSERT_NE(estimate, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(estimate));
    EstimateFlowView* flow = nullptr;
    expectSoon([&] { return (flow = visibleAnywhere<EstimateFlowView>()) != nullptr; },
               "the estimate sheet");
    ASSERT_NE(flow, nullptr);
    ASSERT_NO_FATAL_FAILURE(logLentilSoup(flow));

    // The row reads the day's history again and agrees with the day.
    expectSoon([&] { return dayKcal() != before; }, "today's totals to grow");
    expectSoon([&] { return (row = todayRow()) != nullptr && row->display().kcal == dayKcal(); },
               "the Today row to count the estimate");
}

// No control offers the depth capture (nothing here measures depth), but the
// flow the app builds can cover its input with it, and a cancel closes it.
TEST_F(EstimateGuiEndToEndTest, TheFlowCanCoverItsInputWithTheDepthCapture) {
    openApp({430, 900});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("depth@example.com")));
    expectSoon([&] { return visibleChild<DayBodyView>(window) != nullptr; }, "the day");
    services->appStore().setEstimateSheetOpen(true);
    EstimateFlowView* flow = nullptr;
    expectSoon([&] { return (flow = visibleAnywhere<EstimateFlowView>()) != nullptr; },
               "the estimate sheet");
    ASSERT_NE(flow, nullptr);
    auto* input = qobject_cast<EstimateInputView*>(flow->screen());
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->presentDepthCapture());
    DepthCaptureView* depth = nullptr;
    expectSoon([&] { return (depth = visibleAnywhere<DepthCaptureView>()) != nullptr; },
               "the depth capture");
    ASSERT_NE(depth, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(depth->cancelButton()));
    expectSoon([&] { return visibleAnywhere<DepthCaptureView>() == nullptr; },
               "the depth capture to close");
    EXPECT_EQ(input->cover(), nullptr);
    EXPECT_EQ(flow->model().payload().measuredGrams, std::nullopt);
}

} // namespace
