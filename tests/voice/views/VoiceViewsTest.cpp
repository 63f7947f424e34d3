/*
 * Tests the voice widgets in two layers. Static derive functions turn plain fields into the texts,
 * levels and flags to display, and are checked without building a widget. The widgets themselves
 * are then shown and clicked to check signals, haptics, pulsing, geometry and input masks. The
 * last test renders the bars, the pill and the mic indicator in light and dark. Click handlers in
 * the tests read the shared haptics record, so it is cleared before the presses whose haptics are
 * compared.
 */
#include "chat/views/MicPermissionDeniedBar.h"
#include "chat/views/RecordingComposerBar.h"
#include "platform/Haptics.h"
#include "support/QtPrinters.h"
#include "support/Snapshot.h"
#include "voice/views/IndicatorLayer.h"
#include "voice/views/RealtimeMicIndicator.h"
#include "voice/views/RecordingIndicatorPill.h"
#include "voice/views/VoiceLevelBar.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using BarPhase = RecordingComposerBar::BarPhase;
using PillState = RecordingIndicatorPill::State;

TEST(RecordingTime, CountsWholeSecondsAndMinutesPastAnHour) {
    // Part seconds are dropped, not rounded: 59900 ms is still 00:59. Minutes do not roll over
    // into hours, so 3661000 ms is 61 minutes and 1 second, and 6000000 ms needs three digits for
    // its minutes.
    const std::pair<qint64, const char*> cases[] = {{0, "00:00"},       {59900, "00:59"},
                                                    {60000, "01:00"},   {3600000, "60:00"},
                                                    {3661000, "61:01"}, {6000000, "100:00"}};
    for (const auto& [ms, text] : cases) {
        SCOPED_TRACE(ms);
        // The bar and the pill are held to the same text for the same time, so a change to one
        // format must be made in both.
        EXPECT_EQ(RecordingComposerBar::derive({0, ms, BarPhase::recording}).status,
                  QString::fromLatin1(text));
        EXPECT_EQ(RecordingIndicatorPill::derive({PillState::recording, ms}).time,
                  QString::fromLatin1(text));
    }
}

TEST(RecordingComposerBar, ShowsWhatEachPhaseAsks) {
    const auto recording = RecordingComposerBar::derive({0.7f, 75000, BarPhase::recording});
    EXPECT_EQ(recording.statusValue, QStringLiteral("75 seconds"));
    EXPECT_EQ(recording.level, 0.7f);
    EXPECT_TRUE(recording.showsStop);
    EXPECT_EQ(recording.cancelName, QStringLiteral("Cancel recording"));

    // The input level is still 0.7, but a paused bar must show 0 and hold its dot still. The time
    // stays visible: 75000 ms is 01:15.
    const auto paused = RecordingComposerBar::derive({0.7f, 75000, BarPhase::paused});
    EXPECT_EQ(paused.level, 0.0f);
    EXPECT_FALSE(paused.pulses);
    EXPECT_EQ(paused.status, QStringLiteral("01:15"));

    // Here the status text takes the place of the time, and there is no stop button because the
    // recording is already over; cancel remains under another name.
    const auto transcribing = RecordingComposerBar::derive({0.7f, 75000, BarPhase::transcribing});
    EXPECT_EQ(transcribing.status, QStringLiteral("Transcribing\u2026"));
    EXPECT_FALSE(transcribing.showsStop);
    EXPECT_EQ(transcribing.level, 0.0f);
    EXPECT_EQ(transcribing.cancelName, QStringLiteral("Cancel transcribing"));
}

TEST(RecordingComposerBar, PressesGiveTheirHapticBeforeTheirAction) {
    QStringList seen;
    RecordingComposerBar bar({0.5f, 1000, BarPhase::recording});
    // The handler copies the haptics recorded up to the moment the signal arrives. If the signal
    // came before the haptic, the entry in seen would be an empty string.
    QObject::connect(&bar, &RecordingComposerBar::cancelRequested,
                     [&] { seen << Haptics::recorded().join(','); });
    QObject::connect(&bar, &RecordingComposerBar::stopRequested,
                     [&] { seen << Haptics::recorded().join(','); });
    bar.resize(400, 56);
    bar.show();
    Haptics::clearRecorded();
    QTest::mouseClick(bar.cancelButton(), Qt::LeftButton);
    // Without this second clear, the stop entry would also hold the warning from the cancel press.
    Haptics::clearRecorded();
    QTest::mouseClick(bar.stopButton(), Qt::LeftButton);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("notification.warning"),
                                 QStringLiteral("impact.light")}));
    // The dot pulses only while recording, once shown.
    EXPECT_TRUE(bar.pulseOn());
    bar.setFields({0.5f, 1000, BarPhase::paused});
    EXPECT_EQ(bar.dotOpacity(), 0.4);
    // isHidden tests the button's own explicit hidden flag, so the result does not depend on
    // whether its parent is visible.
    EXPECT_FALSE(bar.stopButton()->isHidden());
    bar.setFields({0.5f, 1000, BarPhase::transcribing});
    EXPECT_TRUE(bar.stopButton()->isHidden());
}

TEST(VoiceLevelBar, FillsItsShareOfTheWidthFromTheLeadingEdge) {
    // The level is clamped to the range 0 to 1 before it is scaled: 1.5 fills the full 200 and -1
    // fills nothing.
    const std::pair<float, qreal> cases[] = {{0, 0}, {0.5f, 100}, {1, 200}, {1.5f, 200}, {-1, 0}};
    for (const auto& [level, width] : cases)
        EXPECT_EQ(VoiceLevelBar::fillWidth(level, 200), width) << level;
    VoiceLevelBar bar(Qt::blue, 8);
    bar.resize(200, 8);
    bar.setLevel(0.5f); // not shown: no animation
    EXPECT_EQ(bar.drawnFill(), 100);
    EXPECT_TRUE(bar.accessibleName().isEmpty());
}

TEST(RecordingIndicatorPill, SaysWhatTheStateIsAndFollowsItsChanges) {
    const auto recording = RecordingIndicatorPill::derive({PillState::recording, 75000});
    EXPECT_EQ(recording.status, QStringLiteral("Recording"));
    EXPECT_EQ(recording.accessibleName,
              QStringLiteral("Recording in progress, 75 seconds. Click to return to "
                             "recording. Use stop button to end."));
    const auto paused = RecordingIndicatorPill::derive({PillState::paused, 75000});
    EXPECT_EQ(paused.status, QStringLiteral("Paused — click to resume"));
    EXPECT_EQ(paused.accessibleName, QStringLiteral("Recording paused. Click to resume."));
    EXPECT_TRUE(paused.warnCapsule);

    int taps = 0;
    int stops = 0;
    RecordingIndicatorPill pill({PillState::recording, 0});
    QObject::connect(&pill, &RecordingIndicatorPill::tapped, [&] { ++taps; });
    QObject::connect(&pill, &RecordingIndicatorPill::stopRequested, [&] { ++stops; });
    // The recording state alone does not start the pulse; the pill must also be shown. Later
    // changes of state then switch it off and on in place.
    EXPECT_FALSE(pill.pulseOn());
    pill.resize(pill.sizeHint());
    pill.show();
    EXPECT_TRUE(pill.pulseOn());
    pill.setFields({PillState::paused, 0});
    EXPECT_FALSE(pill.pulseOn());
    pill.setFields({PillState::recording, 0});
    EXPECT_TRUE(pill.pulseOn());
    QTest::mouseClick(pill.stopButton(), Qt::LeftButton);
    // Clicks the pill itself near its left end. One stop and one tap in total show that neither
    // press sets off the other's signal.
    QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(20, pill.height() / 2));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(taps, 1);
}

TEST(RealtimeMicIndicator, SaysFinishingWithoutTheRingAndOpensTheChat) {
    using Phase = RealtimeMicIndicator::Phase;
    EXPECT_EQ(RealtimeMicIndicator::derive({Phase::listening}),
              (RealtimeMicIndicator::Display{QStringLiteral("Listening"), true}));
    EXPECT_EQ(RealtimeMicIndicator::derive({Phase::finalizing}),
              (RealtimeMicIndicator::Display{QStringLiteral("Finishing"), false}));
    // Idle keeps the listening text but drops the ring, so the ring depends on the listening phase
    // and not on the text.
    EXPECT_EQ(RealtimeMicIndicator::derive({Phase::idle}),
              (RealtimeMicIndicator::Display{QStringLiteral("Listening"), false}));

    QStringList seen;
    RealtimeMicIndicator indicator({Phase::listening});
    // As in the composer bar test, the handler captures what was recorded before the signal, which
    // proves that the haptic comes first.
    QObject::connect(&indicator, &RealtimeMicIndicator::tapped,
                     [&] { seen << Haptics::recorded().join(','); });
    indicator.resize(indicator.sizeHint());
    indicator.show();
    EXPECT_TRUE(indicator.pulse());
    Haptics::clearRecorded();
    QTest::mouseClick(&indicator, Qt::LeftButton);
    EXPECT_EQ(seen, QStringList{QStringLiteral("impact.light")});
    EXPECT_EQ(indicator.accessibleName(),
              QStringLiteral("Voice recording in progress. Click to open the chat."));
}

TEST(IndicatorLayer, TakesInputOnlyOverItsControl) {
    QWidget window;
    window.resize(600, 400);
    auto* pill = new RecordingIndicatorPill({PillState::recording, 0});
    auto* layer = new IndicatorLayer(pill, IndicatorLayer::Placement::topCenter, &window);
    // The layer covers the whole 600 by 400 window, so without a mask it would take the clicks
    // meant for whatever lies beneath it.
    layer->setGeometry(window.rect());
    window.show();
    layer->setShown(true);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(pill->y(), 4);
    // Half of the window's 600 is 300; the tolerance of 1 absorbs the rounding of an integer
    // centre.
    EXPECT_NEAR(pill->geometry().center().x(), 300, 1);
    EXPECT_TRUE(layer->mask().contains(pill->geometry().center()));
    // A point far from the pill must lie outside the mask, since Qt delivers mouse events to a
    // masked widget only within its mask.
    EXPECT_FALSE(layer->mask().contains(QPoint(10, 300)));
}

TEST(MicPermissionDeniedBar, AnyClickOnItCallsItsActionAndNarrowBarsWrap) {
    int taps = 0;
    MicPermissionDeniedBar bar;
    QObject::connect(&bar, &MicPermissionDeniedBar::tapped, [&] { ++taps; });
    // There is no layout here to apply the height that follows from the width, so the test sets it
    // by hand.
    bar.resize(400, bar.heightForWidth(400));
    bar.show();
    // The points run from near the left edge to near the right edge of the 400 wide bar, so a
    // child widget that swallowed a click would leave the count below 4.
    for (const int x : {10, 30, 200, 390})
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(x, bar.height() / 2));
    EXPECT_EQ(taps, 4);
    // It says what a tap does here: there is no settings page to open.
    EXPECT_EQ(bar.accessibleName(),
              QStringLiteral("Microphone access needed. Click to check for a microphone again."));
    // Text that wraps makes the bar taller at 200 than at 600. Below that the growth stops, so 60
    // and 120 give equal heights.
    EXPECT_GT(bar.heightForWidth(200), bar.heightForWidth(600));
    EXPECT_EQ(bar.heightForWidth(60), bar.heightForWidth(120)); // at most two lines
}

TEST(VoiceViewsSnapshots, EveryPhaseInLightAndDark) {
    for (const BarPhase phase : {BarPhase::recording, BarPhase::paused, BarPhase::transcribing}) {
        // The phase goes into the snapshot name so that the three renderings stay apart.
        const QString name = QStringLiteral("RecordingComposerBar-%1")
                                 .arg(phase == BarPhase::recording ? "recording"
                                      : phase == BarPhase::paused  ? "paused"
                                                                   : "transcribing");
        // renderBoth receives a function that makes a new widget, not a finished one; the lambda
        // captures the phase by value.
        renderBoth(name, QSize(420, 60), [phase] {
            return new RecordingComposerBar({0.6f, 75000, phase});
        });
    }
    for (const PillState state : {PillState::recording, PillState::paused}) {
        renderBoth(state == PillState::recording
                       ? QStringLiteral("RecordingIndicatorPill-recording")
                       : QStringLiteral("RecordingIndicatorPill-paused"),
                   QSize(320, 50), [state] {
                       // 61000 ms puts 01:01 on the recording pill, with both minutes and seconds
                       // above zero.
                       auto* pill = new RecordingIndicatorPill({state, 61000});
                       return pill;
                   });
    }
    using Phase = RealtimeMicIndicator::Phase;
    for (const Phase phase : {Phase::listening, Phase::finalizing}) {
        renderBoth(phase == Phase::listening ? QStringLiteral("RealtimeMicIndicator-listening")
                                             : QStringLiteral("RealtimeMicIndicator-finishing"),
                   QSize(180, 60), [phase] { return new RealtimeMicIndicator({phase}); });
    }
    renderBoth(QStringLiteral("MicPermissionDeniedBar"), QSize(420, 50),
               [] { return new MicPermissionDeniedBar; });
    // The same bar at 220 instead of 420 wide, with 70 instead of 50 of height to leave room for a
    // wrapped second line.
    renderBoth(QStringLiteral("MicPermissionDeniedBar-narrow"), QSize(220, 70),
               [] { return new MicPermissionDeniedBar; });
}

} // namespace
