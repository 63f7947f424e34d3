// The scales in the running app, with the simulated radio (its person steps
// on a few seconds after the scan starts and after a scale is added):
// pairing from the account sheet, the weigh-in sheet that opens by itself,
// and the saved weight reaching the day's header.

#include "AppGuiFixture.h"
#include "day/WeightHistoryEndpoints.h"
#include "day/views/ChatHeader.h"
#include "net/APIClient.h"
#include "scale/ScaleScreens.h"
#include "scale/ScaleSyncCoordinator.h"
#include "scale/views/ScaleEntryLink.h"
#include "scale/views/ScalePairingView.h"
#include "scale/views/ScaleViewPieces.h"
#include "scale/views/ScaleWeighInSheet.h"
#include "scale/views/ScalesSection.h"
#include "ui/PulseLabel.h"

namespace {

class ScaleGuiEndToEndTest : public AppGuiFixture {
protected:
    void openWithSimulatedScale() {
        AppServices::Seams seams;
        seams.scaleRadio = QStringLiteral("simulated");
        services = std::make_unique<AppServices>(backend.origin(), std::move(seams));
        showWindow({1400, 900});
    }

    // The weigh-in reached the weight log with its scale, and the day's
    // header shows it whenever it is the day's latest weight (the demo day
    // also weighs in at seven in the morning, which a test run before then
    // comes before).
    void expectWeighInInTheDay(const std::function<QLabel*()>& headerWeight) {
        QList<DayState::WeightSample> newest;
        expectSoon(
            [&] {
                newest = await(services->api().request(Endpoints::weightHistory(5)));
                return std::any_of(newest.cbegin(), newest.cend(), [](const auto& sample) {
                    return sample.weightKg == 80.0 &&
                           sample.source == QStringLiteral("ble_scale") &&
                           sample.impedanceOhms == 500.0;
                });
            },
            "the weigh-in in the weight log");
        ASSERT_FALSE(newest.isEmpty());
        if (newest.first().weightKg != 80.0)
            return;
        expectSoon(
            [&] {
                QLabel* label = headerWeight();
                return label && label->text() == QStringLiteral("80.0 kg");
            },
            "the header to show the weigh-in");
    }
};

TEST_F(ScaleGuiEndToEndTest, PairTheSimulatedScaleAndSaveAWeighIn) {
    openWithSimulatedScale();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("scale-pair@example.com")));
    ASSERT_FALSE(HasFailure());

    ASSERT_NO_FATAL_FAILURE(openAccountSheet());
    ScalesSection* section = nullptr;
    expectSoon([&] { return (section = visibleAnywhere<ScalesSection>()) != nullptr; },
               "the scales section");
    ASSERT_NE(section, nullptr);
    click(section->addButton());

    ScalePairingView* pairing = nullptr;
    expectSoon([&] { return (pairing = visibleAnywhere<ScalePairingView>()) != nullptr; },
               "the pairing sheet");
    ASSERT_NE(pairing, nullptr);
    expectSoon([&] { return !pairing->scaleRows().isEmpty(); }, "MIBFS among the scales");
    ASSERT_FALSE(pairing->scaleRows().isEmpty());
    EXPECT_EQ(pairing->scaleRows().first()->accessibleName(), QStringLiteral("MIBFS"));
    click(pairing->scaleRows().first());
    MessageSheet* alert = nullptr;
    expectSoon([&] { return (alert = pairing->namingAlert()) != nullptr; }, "the naming alert");
    ASSERT_NE(alert, nullptr);
    alert->field()->setText(QStringLiteral("Bathroom"));
    click(alert->button(QStringLiteral("Add")));
    expectSoon([&] { return visibleAnywhere<ScalePairingView>() == nullptr; },
               "the pairing sheet to close");
    expectSoon([&] { return section->rowTitles() == QStringList{QStringLiteral("Bathroom")}; },
               "the new scale in the section");

    // The account sheet goes; the next weigh-in opens its sheet by itself.
    auto* sheet = visibleAnywhere<AccountSheet>();
    ASSERT_NE(sheet, nullptr);
    click(sheet->closeButton());
    ScaleWeighInSheet* weighIn = nullptr;
    expectSoon(
        [&] {
            weighIn = visibleAnywhere<ScaleWeighInSheet>();
            return weighIn && weighIn->saveButton()->isEnabled() &&
                   weighIn->weightLabel()->text() == QStringLiteral("80.00");
        },
        "the weigh-in to settle at 80.00 kg");
    ASSERT_NE(weighIn, nullptr);
    EXPECT_EQ(weighIn->titleLabel()->text(), QStringLiteral("Bathroom"));
    click(weighIn->saveButton());
    expectSoon([&] { return visibleAnywhere<ScaleWeighInSheet>() == nullptr; },
               "the weigh-in sheet to close itself");

    const auto headerWeight = [&]() -> QLabel* {
        ChatHeader* header = visibleChild<ChatHeader>(window);
        // The header's button, read through the label on its face.
        QAbstractButton* button = visibleChild<QAbstractButton>(header, [](QAbstractButton* b) {
            return b->accessibleDescription() == QStringLiteral("Opens weight logging.");
        });
        return button ? visibleChild<QLabel>(button) : nullptr;
    };
    expectWeighInInTheDay(headerWeight);
    EXPECT_EQ(services->scaleScreens().coordinator().pendingCount(), 0);
}

TEST_F(ScaleGuiEndToEndTest, TheQuickWeightLogTakesItsWeightFromAScalePairedOnTheWay) {
    openWithSimulatedScale();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("scale-link@example.com")));
    ASSERT_FALSE(HasFailure());

    const auto headerWeight = [&]() -> QLabel* {
        ChatHeader* header = visibleChild<ChatHeader>(window);
        // The header's button, read through the label on its face.
        QAbstractButton* button = visibleChild<QAbstractButton>(header, [](QAbstractButton* b) {
            return b->accessibleDescription() == QStringLiteral("Opens weight logging.");
        });
        return button ? visibleChild<QLabel>(button) : nullptr;
    };
    QLabel* weight = nullptr;
    expectSoon([&] { return (weight = headerWeight()) != nullptr; }, "the header's weight");
    ASSERT_NE(weight, nullptr);
    QTest::mouseClick(weight, Qt::LeftButton, {}, weight->rect().center());
    ScaleEntryLink* link = nullptr;
    expectSoon(
        [&] {
            auto* sheet = visibleAnywhere<WeightQuickLogSheet>();
            link = sheet ? visibleChild<ScaleEntryLink>(sheet) : nullptr;
            return link != nullptr;
        },
        "the scale link in the weight sheet");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("Use scale"));
    click(link);

    // No scale yet: the link pairs one first, then weighs in the same sheet.
    ScalePairingView* pairing = nullptr;
    expectSoon([&] { return (pairing = visibleAnywhere<ScalePairingView>()) != nullptr; },
               "the pairing sheet");
    ASSERT_NE(pairing, nullptr);
    expectSoon([&] { return !pairing->scaleRows().isEmpty(); }, "MIBFS among the scales");
    ASSERT_FALSE(pairing->scaleRows().isEmpty());
    click(pairing->scaleRows().first());
    MessageSheet* alert = nullptr;
    expectSoon([&] { return (alert = pairing->namingAlert()) != nullptr; }, "the naming alert");
    ASSERT_NE(alert, nullptr);
    click(alert->button(QStringLiteral("Add")));
    ScaleWeighInSheet* weighIn = nullptr;
    expectSoon(
        [&] {
            weighIn = visibleAnywhere<ScaleWeighInSheet>();
            return weighIn && weighIn->saveButton()->isEnabled() &&
                   weighIn->weightLabel()->text() == QStringLiteral("80.00");
        },
        "the link's weigh-in to settle at 80.00 kg");
    ASSERT_NE(weighIn, nullptr);
    EXPECT_EQ(weighIn->titleLabel()->text(), QStringLiteral("Xiaomi Mi Body Composition Scale"));
    click(weighIn->saveButton());

    // The weight sheet takes the weigh-in and ends; the header follows.
    expectSoon([&] { return visibleAnywhere<WeightQuickLogSheet>() == nullptr; },
               "the weight sheet to close");
    expectWeighInInTheDay(headerWeight);
}

} // namespace
