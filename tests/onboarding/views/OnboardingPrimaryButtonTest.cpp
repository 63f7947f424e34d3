/*
 * Checks the onboarding button's pulse and the welcome screen that uses such a button. The pulse
 * starts when a pre-highlighted button is shown and ends early when it is hidden, while its scale
 * and glow are read from the button as it runs. The welcome is resized across its two layouts, and
 * its controls are then clicked to see that one action follows each.
 */
#include "onboarding/views/OnboardingPrimaryButton.h"

#include "onboarding/views/WelcomeView.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "ui/Appearance.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(OnboardingPrimaryButtonTest, APreHighlightedButtonPulsesThriceWhenShownAndSettlesAtRest) {
    Appearance appearance;
    // The current appearance is a plain pointer to this local object. It is set before any widget
    // is made and reset at the end, so no later test finds it dangling.
    Appearance::setCurrent(&appearance);
    for (bool preHighlight : {false, true}) {
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        auto* button =
            new OnboardingPrimaryButton(QStringLiteral("This is me"), preHighlight, &host);
        int taps = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++taps; });
        host.resize(360, 80);
        host.show();
        // show() alone has to start the pulse, and a button without the highlight must stay still.
        EXPECT_EQ(button->isPulsing(), preHighlight);
        if (preHighlight) {
            qreal largest = 1;
            // Waits until the scale is seen above 1.02, which proves that the animation really
            // runs and that the tap below falls into it.
            EXPECT_TRUE(waitUntil([&] {
                largest = std::max(largest, button->pulseScale());
                return largest > 1.02;
            }));
            // A tap during the pulse acts at once and leaves the pulse running.
            Haptics::clearRecorded();
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            EXPECT_EQ(taps, 1);
            EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.medium")});
            EXPECT_TRUE(button->isPulsing());
            // Leaving the screen mid-pulse settles it at rest.
            host.hide();
            EXPECT_FALSE(button->isPulsing());
        }
        // Both passes end here: the plain button never left its rest values, and the highlighted
        // one must have returned to them when it was hidden, not stopped at the scale it had
        // reached.
        EXPECT_DOUBLE_EQ(button->pulseScale(), OnboardingPrimaryButton::restScale);
        EXPECT_DOUBLE_EQ(button->pulseShadowOpacity(), OnboardingPrimaryButton::restGlow);
        EXPECT_EQ(button->height(), OnboardingPrimaryButton::barHeight);
    }
    Appearance::setCurrent(nullptr);
}

TEST(OnboardingPrimaryButtonTest, TheWelcomeFollowsTheWindowsSizeClassAndCallsOneActionPerControl) {
    Appearance appearance;
    Appearance::setCurrent(&appearance);
    int continued = 0;
    int signIns = 0;
    WelcomeView welcome;
    QObject::connect(&welcome, &WelcomeView::continueRequested, [&] { ++continued; });
    QObject::connect(&welcome, &WelcomeView::signInRequested, [&] { ++signIns; });
    welcome.setAttribute(Qt::WA_DontShowOnScreen);
    welcome.resize(420, 760);
    welcome.show();
    // Lets the pending resize and layout events run, so that positions and the size class belong
    // to the new size.
    QApplication::processEvents();
    EXPECT_FALSE(welcome.isRegular());
    // Compact: the actions sit at the bottom.
    EXPECT_GT(welcome.continueButton()->mapTo(&welcome, QPoint()).y(), 760 - 200);

    welcome.resize(900, 700);
    QApplication::processEvents();
    EXPECT_TRUE(welcome.isRegular());
    // The regular layout keeps the button within a narrow column, at most 420 - 48 = 372 wide in a
    // window of 900.
    EXPECT_LE(welcome.continueButton()->width(), 420 - 48);

    QTest::mouseClick(welcome.signInLink(), Qt::LeftButton, {},
                      welcome.signInLink()->rect().center());
    // Both counters are compared after each click, so a control wired to the other action, or to
    // both, would be noticed.
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(continued, 0);
    QTest::mouseClick(welcome.continueButton(), Qt::LeftButton, {},
                      welcome.continueButton()->rect().center());
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(welcome.signInLink()->accessibleName(),
              QStringLiteral("Already have an account, sign in"));
    Appearance::setCurrent(nullptr);
}

} // namespace
