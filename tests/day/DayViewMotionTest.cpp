/*
 * Puts the day's widgets through their state changes and checks what is left hidden, shown or
 * drawn. Animations are jumped to their end by finishAnimations, so a check placed between a call
 * and that jump sees the widget in mid-animation. Reduced motion and the theme belong to one
 * shared Appearance object, so a test that changes either has to put it back for the tests after
 * it.
 */
#include "day/views/CardTransition.h"
#include "day/views/TrainingTokenView.h"
#include "day/views/UnscheduledGroupRow.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

// Runs every animation below `root` to its end without waiting on a clock.
void finishAnimations(QObject* root) {
    // Only animations parented somewhere below `root` are reached. One with an endless loop has a
    // total duration of -1 and would go back to its start instead of ending.
    for (auto* animation : root->findChildren<QVariantAnimation*>())
        animation->setCurrentTime(animation->totalDuration());
    QApplication::processEvents();
}

// Leaving the scope sets full motion rather than the value found on entry, so scopes don't nest.
struct MotionScope {
    explicit MotionScope(bool reduce) { Appearance::current().setReduceMotion(reduce); }
    ~MotionScope() { Appearance::current().setReduceMotion(false); }
};

// A shown window with one child, as the day's views sit in the app.
struct Shown {
    // Declared before the layout, whose initialiser already needs the window.
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    Shown() {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(320, 240);
    }
    void show() {
        window.show();
        QApplication::processEvents();
    }
};

} // namespace

TEST(DayViewMotionTest, ABusyButtonShowsTheSpinnerInPlaceOfItsLabelAndGetsItBack) {
    QPushButton button(QStringLiteral("Save"));
    button.setAccessibleName(QStringLiteral("Save"));
    ButtonSpinner::setBusy(&button, true, QStringLiteral("Save"));
    ActivitySpinner* spinner = ButtonSpinner::of(&button);
    ASSERT_TRUE(spinner);
    // The button itself is never shown, so isVisible() would be false in both states; isHidden()
    // tells whether the spinner was hidden in its own right.
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Save"));
    ButtonSpinner::setBusy(&button, false, QStringLiteral("Save"));
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(button.text(), QStringLiteral("Save"));
    // One spinner per button, however often it turns busy.
    ButtonSpinner::setBusy(&button, true, QStringLiteral("Save"));
    EXPECT_EQ(button.findChildren<ActivitySpinner*>().size(), 1);
}

TEST(DayViewMotionTest, FadingShowsAndHidesAtOnceWithReducedMotionAndAfterTheFadeOtherwise) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        MotionScope motion(reduce);
        Shown shown;
        auto* toast = new QWidget(&shown.window);
        shown.layout->addWidget(toast);
        // Hidden before the window is shown, so that the first fade really starts from a hidden
        // toast.
        toast->hide();
        shown.show();

        CardTransition::fadeVisible(toast, true, 250, 12);
        EXPECT_FALSE(toast->isHidden());
        finishAnimations(&shown.window);
        EXPECT_FALSE(toast->isHidden());
        EXPECT_EQ(toast->graphicsEffect(), nullptr);

        CardTransition::fadeVisible(toast, false, 250, 12);
        EXPECT_EQ(toast->isHidden(), reduce); // a fading toast stays until its fade ends
        // Asking again for the same end neither restarts nor skips the fade.
        CardTransition::fadeVisible(toast, false, 250, 12);
        EXPECT_EQ(toast->isHidden(), reduce);
        finishAnimations(&shown.window);
        EXPECT_TRUE(toast->isHidden());
        EXPECT_EQ(toast->contentsMargins(), QMargins(0, 0, 0, 0));

        // Turned back half way: shown again, at its resting margins.
        CardTransition::fadeVisible(toast, true, 250, 12);
        // No events run between these three calls. If the middle fade-out still acted at its end,
        // it would hide a toast that was last asked to show.
        CardTransition::fadeVisible(toast, false, 250, 12);
        CardTransition::fadeVisible(toast, true, 250, 12);
        finishAnimations(&shown.window);
        EXPECT_FALSE(toast->isHidden());
        EXPECT_EQ(toast->contentsMargins(), QMargins(0, 0, 0, 0));
    }
}

TEST(DayViewMotionTest, TheUnscheduledGroupFoldsAfterItsFadeAndEndsOnTheLastToggle) {
    Shown shown;
    auto* row = new UnscheduledGroupRow({{}, true}, &shown.window);
    shown.layout->addWidget(row);
    shown.show();
    // Relies on the list being the last direct child widget of the row.
    auto* list = row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).last();
    ASSERT_FALSE(list->isHidden());

    // The flag flips on the click while the list stays until its fade is over. The three clicks go
    // from open to closed, open and closed, so the fold must win in the end.
    row->header()->click();
    EXPECT_FALSE(row->expanded());
    EXPECT_FALSE(list->isHidden()); // still fading out
    row->header()->click();         // reopened before the fold ended
    row->header()->click();
    finishAnimations(row);
    EXPECT_FALSE(row->expanded());
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(list->graphicsEffect(), nullptr);

    MotionScope reduced(true);
    row->header()->click();
    EXPECT_TRUE(row->expanded());
    EXPECT_FALSE(list->isHidden());
}

TEST(DayViewMotionTest, TheTrainingTokensRemoveMarkIsRedrawnForTheNewScheme) {
    Appearance& appearance = Appearance::current();
    const QString saved = appearance.themePreference();
    appearance.setThemePreference(QStringLiteral("light"));
    TrainingTokenView token({QStringLiteral("Running"), true, {}});
    const QImage light = token.removeButton()->icon().pixmap(12, 12).toImage();
    appearance.setThemePreference(QStringLiteral("dark"));
    // Same token and no event processing since the switch, so the icon has to be up to date as
    // soon as the preference is set.
    const QImage dark = token.removeButton()->icon().pixmap(12, 12).toImage();
    appearance.setThemePreference(saved);
    EXPECT_NE(light, dark);
}
