/*
 * Checks two visibility controls on two levels: static functions that turn a set of fields into a
 * look or a reported value, then live widgets driven by mouse clicks and accessibility actions.
 * Neither widget changes its own state. A click or action only calls the callback in its fields,
 * and the display changes once the owner passes new fields through setFields. Haptics keeps one
 * record outside the widgets, so tests that inspect it clear it first.
 */
#include "platform/Haptics.h"
#include "support/QtPrinters.h"
#include "ui/VisibilityChip.h"
#include "ui/VisibilitySegmentedControl.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Filled by callbacks that hold it by reference, so each test declares it before the widget, which
// is then destroyed first.
struct Recorder {
    QList<bool> changes;
    int toggles = 0;
};

} // namespace

TEST(VisibilitySegmentedControlTest, TapsReportOnlyARealChangeWhileEnabled) {
    struct Case {
        bool isPublic;
        bool isEnabled;
        bool target;
        // Holds the value to report to the owner; nullopt means that the tap reports nothing.
        std::optional<bool> result;
    };
    // The first two rows are real changes, the next two tap the segment already chosen. The last
    // row would be a change, public to private, but the control is disabled, so it too gives
    // nullopt.
    const Case cases[] = {
        {true, true, false, false},         {false, true, true, true},
        {true, true, true, std::nullopt},   {false, true, false, std::nullopt},
        {true, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const VisibilitySegmentedControl::Fields fields{c.isPublic, c.isEnabled, false, {}};
        EXPECT_EQ(VisibilitySegmentedControl::tapResult(fields, c.target), c.result)
            << c.isPublic << c.isEnabled << c.target;
    }
    // An adjustment has no target and asks for the opposite of the current state. The expected
    // false is a value to report (make it private), distinct from the nullopt of the disabled
    // case.
    EXPECT_EQ(VisibilitySegmentedControl::adjustResult({true, true, false, {}}), false);
    EXPECT_EQ(VisibilitySegmentedControl::adjustResult({false, true, false, {}}), true);
    EXPECT_EQ(VisibilitySegmentedControl::adjustResult({false, false, false, {}}), std::nullopt);
}

TEST(VisibilitySegmentedControlTest, RegularAndCompactLooks) {
    // The fields are, in order, public, enabled, compact and the callback, which derive does not
    // need here. Segment 0 stands for public and segment 1 for private, in every state.
    const auto regular = VisibilitySegmentedControl::derive({true, true, false, {}});
    ASSERT_EQ(regular.segments.size(), 2);
    EXPECT_EQ(regular.segments[0].title, QStringLiteral("Public"));
    EXPECT_TRUE(regular.segments[0].target);
    EXPECT_TRUE(regular.segments[0].selected);
    EXPECT_EQ(regular.segments[0].textColor, PulseColor::PulseBlue);
    EXPECT_EQ(regular.segments[0].fill, ThemedColor(PulseColor::PulseBlue, 0.15));
    EXPECT_EQ(regular.segments[1].title, QStringLiteral("Private"));
    EXPECT_FALSE(regular.segments[1].selected);
    EXPECT_EQ(regular.segments[1].textColor, PulseColor::PulseInkMute);
    EXPECT_TRUE(regular.segments[1].fill.isClear());
    EXPECT_EQ(regular.font.pixelSize(), 13);
    EXPECT_EQ(regular.font.weight(), QFont::DemiBold);
    EXPECT_EQ(regular.horizontalInset, 8);
    EXPECT_EQ(regular.verticalInset, 7);
    EXPECT_TRUE(regular.segmentsFillWidth);
    EXPECT_EQ(regular.opacity, 1.0);
    EXPECT_EQ(regular.accessibleLabel, QStringLiteral("Visibility"));
    EXPECT_EQ(regular.accessibleValue, QStringLiteral("Public"));

    const auto compact = VisibilitySegmentedControl::derive({false, false, true, {}});
    EXPECT_EQ(compact.font.pixelSize(), 12);
    EXPECT_EQ(compact.horizontalInset, 12);
    EXPECT_EQ(compact.verticalInset, 5);
    EXPECT_FALSE(compact.segmentsFillWidth);
    EXPECT_EQ(compact.opacity, 0.5);
    EXPECT_TRUE(compact.segments[1].selected);
    EXPECT_EQ(compact.accessibleValue, QStringLiteral("Private"));
}

TEST(VisibilitySegmentedControlTest, RegularFillsTheWidthAndCompactHugsItsLabels) {
    // The layout reparents the control to the host, which deletes it; the host must therefore
    // outlive every use of the pointer.
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* regular = new VisibilitySegmentedControl({true, true, false, {}});
    layout->addWidget(regular);
    host.resize(400, 60);
    host.show();
    // Lets pending layout and resize events run, so that the widths read below are the final ones.
    QCoreApplication::processEvents();
    EXPECT_EQ(regular->width(), 400);
    EXPECT_DOUBLE_EQ(regular->segmentRect(0).width(), regular->segmentRect(1).width());
    // Of the 400 pixels, 4 do not belong to the segments, which leaves 396 / 2 = 198 for each,
    // whatever the length of its label.
    EXPECT_DOUBLE_EQ(regular->segmentRect(0).width(), (400 - 4) / 2.0);

    VisibilitySegmentedControl compact({true, true, true, {}});
    // A fixed policy keeps a layout from stretching the compact control beyond its size hint.
    EXPECT_EQ(compact.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_LT(compact.sizeHint().width(), 200);
}

TEST(VisibilitySegmentedControlTest, TappingTheOtherSegmentAsksForIt) {
    Recorder recorder;
    VisibilitySegmentedControl control(
        {true, true, false, [&recorder](bool value) { recorder.changes.append(value); }});
    // The size comes first, because the click points below are taken from the segment rectangles.
    // They stay valid after setFields, as the widget is not resized again.
    control.resize(240, control.sizeHint().height());
    control.show();
    Haptics::clearRecorded();

    const QPoint publicCentre = control.segmentRect(0).center().toPoint();
    const QPoint privateCentre = control.segmentRect(1).center().toPoint();
    QTest::mouseClick(&control, Qt::LeftButton, {}, publicCentre); // already chosen
    EXPECT_TRUE(recorder.changes.isEmpty());
    EXPECT_TRUE(Haptics::recorded().isEmpty());

    QTest::mouseClick(&control, Qt::LeftButton, {}, privateCentre);
    // One entry with the value false: a single request for private. The earlier click on the
    // public segment added neither an entry nor a haptic.
    EXPECT_EQ(recorder.changes, QList<bool>{false});
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});
    // The owner did not pass the new value: the control still shows public.
    EXPECT_EQ(control.display().accessibleValue, QStringLiteral("Public"));

    // Plays the owner's part by passing private, now disabled, and hands the same callback back
    // in, since setFields takes the whole set. The next click would be a real change, so only the
    // disabled state can hold the counts at 1.
    control.setFields({false, false, false, control.fields().onChange});
    EXPECT_FALSE(control.isEnabled());
    QTest::mouseClick(&control, Qt::LeftButton, {}, publicCentre);
    EXPECT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(Haptics::recorded().size(), 1);
}

TEST(VisibilitySegmentedControlTest, AssistiveAdjustFlipsTheStateWithoutHaptic) {
    Recorder recorder;
    VisibilitySegmentedControl control(
        {true, true, false, [&recorder](bool value) { recorder.changes.append(value); }});
    Haptics::clearRecorded();
    // The interface belongs to Qt's accessibility cache and must not be deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Visibility"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Public"));
    // Assistive tools see one element with a value, not two separate segments.
    EXPECT_EQ(accessible->childCount(), 0);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    // Both directions ask for private, because the owner has not passed the first request back and
    // the control is still public at the second. The extra parentheses keep the macro from
    // splitting the list at its comma.
    EXPECT_EQ(recorder.changes, (QList<bool>{false, false}));
    EXPECT_TRUE(Haptics::recorded().isEmpty());

    // The interface obtained earlier reads the new fields at once. The disabled control then
    // ignores the action, so the count stays at 2.
    control.setFields({false, false, false, control.fields().onChange});
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Private"));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(recorder.changes.size(), 2);
}

TEST(VisibilityChipTest, ShowsTheStateWithIconAndLongSpokenValue) {
    const auto pub = VisibilityChip::derive({true, true, {}});
    EXPECT_EQ(pub.symbol, QStringLiteral("globe"));
    EXPECT_EQ(pub.text, QStringLiteral("Public"));
    EXPECT_EQ(pub.color, PulseColor::PulseBlue);
    EXPECT_EQ(pub.opacity, 1.0);
    EXPECT_EQ(pub.accessibleLabel, QStringLiteral("Visibility"));
    EXPECT_EQ(pub.accessibleValue, QStringLiteral("Public, visible to everyone"));
    EXPECT_EQ(pub.accessibleHint, QStringLiteral("Click to change"));

    // Differs from the first case in both flags, so the symbol, texts, color and opacity must all
    // follow the fields.
    const auto priv = VisibilityChip::derive({false, false, {}});
    EXPECT_EQ(priv.symbol, QStringLiteral("lock.fill"));
    EXPECT_EQ(priv.text, QStringLiteral("Private"));
    EXPECT_EQ(priv.color, PulseColor::PulseInkMute);
    EXPECT_EQ(priv.opacity, 0.5);
    EXPECT_EQ(priv.accessibleValue, QStringLiteral("Private, visible only to you"));
}

TEST(VisibilityChipTest, TapAsksTheOwnerToFlipWhileEnabled) {
    Recorder recorder;
    // The callback carries no value: the chip only asks for a flip, and the owner, who knows the
    // state, decides on the new one.
    VisibilityChip chip({false, true, [&recorder] { ++recorder.toggles; }});
    chip.show();
    Haptics::clearRecorded();
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    EXPECT_EQ(recorder.toggles, 1);
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chip);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Visibility"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Private, visible only to you"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Click to change"));
    // An assistive press takes effect like a click, haptic included, which is why the record holds
    // 2 entries at the end. The segmented control's adjust actions give none.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(recorder.toggles, 2);

    chip.setFields({true, false, chip.fields().onToggle});
    EXPECT_FALSE(chip.isEnabled());
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    // The action is called directly, without passing through Qt's mouse handling, so the disabled
    // state must be respected on this path as well.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(recorder.toggles, 2);
    EXPECT_EQ(Haptics::recorded().size(), 2);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Public, visible to everyone"));
}
