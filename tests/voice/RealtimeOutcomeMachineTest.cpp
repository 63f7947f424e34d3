/*
 * Tests the rules that pick one outcome for a dictation, plus two small helpers used around it.
 * The machine is fed three kinds of event: a realtime final text, a realtime failure, and a
 * recording that may be empty. It answers each with a Decision and keeps two pieces of state, the
 * outcome and a parked recording. The table test starts each row from a chosen state, while the
 * later test walks one machine through several events. The last tests cover joining transcript to
 * composer text, and error messages and equality.
 */
#include "voice/RealtimeOutcomeMachine.h"

#include "voice/RealtimeVoiceCoordinator.h"
#include "voice/VoiceError.h"

#include <gtest/gtest.h>

namespace {

using Machine = RealtimeOutcomeMachine;
using Outcome = Machine::Outcome;
using Decision = Machine::Decision;

// Rows start with kBlob parked and Event::blob delivers kOther, so an expected URL shows whether
// the machine handed out the old recording or the new one.
const QUrl kBlob = QUrl::fromLocalFile(QStringLiteral("/private/a.wav"));
const QUrl kOther = QUrl::fromLocalFile(QStringLiteral("/private/b.wav"));

enum class Event {
    final,
    failure,
    blob,
    emptyBlob
};

struct Row {
    const char* name;
    Outcome before;
    std::optional<QUrl> parkedBefore;
    Event event;
    Outcome after;
    std::optional<QUrl> parkedAfter;
    Decision decision;
};

// Turns a row's event into the matching machine call. The final text is fixed to "T", which the
// first row expects back in its decision.
Decision apply(Machine& machine, Event event) {
    switch (event) {
    case Event::final:
        return machine.realtimeFinal(QStringLiteral("T"));
    case Event::failure:
        return machine.realtimeFailed();
    case Event::blob:
        return machine.blobReady(kOther);
    case Event::emptyBlob:
        return machine.blobReady(std::nullopt);
    }
    // The switch has no default, so a compiler can warn when a new Event lacks a case. This return
    // is only there for a value outside the enumerators.
    return Decision::none();
}

TEST(RealtimeOutcomeMachine, FollowsEveryRowOfTheTable) {
    // An empty recording still counts as news while active: with kBlob parked it clears the slot
    // and answers park. Once finalized, a further final or failure leaves even a parked recording
    // where it is.
    const Row rows[] = {
        {"active, final", Outcome::active, kBlob, Event::final, Outcome::finalized, std::nullopt,
         Decision::deliverRealtime(QStringLiteral("T"))},
        {"active, failure with parked", Outcome::active, kBlob, Event::failure, Outcome::failed,
         std::nullopt, Decision::deliverBatch(kBlob)},
        {"active, failure without parked", Outcome::active, std::nullopt, Event::failure,
         Outcome::failed, std::nullopt, Decision::none()},
        {"active, blob", Outcome::active, std::nullopt, Event::blob, Outcome::active, kOther,
         Decision::park()},
        {"active, empty blob", Outcome::active, kBlob, Event::emptyBlob, Outcome::active,
         std::nullopt, Decision::park()},
        {"finalized, final", Outcome::finalized, kBlob, Event::final, Outcome::finalized, kBlob,
         Decision::none()},
        {"finalized, failure", Outcome::finalized, kBlob, Event::failure, Outcome::finalized, kBlob,
         Decision::none()},
        {"finalized, blob", Outcome::finalized, std::nullopt, Event::blob, Outcome::finalized,
         std::nullopt, Decision::discardBlob()},
        {"failed, final", Outcome::failed, std::nullopt, Event::final, Outcome::failed,
         std::nullopt, Decision::none()},
        {"failed, failure", Outcome::failed, std::nullopt, Event::failure, Outcome::failed,
         std::nullopt, Decision::none()},
        {"failed, blob", Outcome::failed, std::nullopt, Event::blob, Outcome::failed, std::nullopt,
         Decision::deliverBatch(kOther)},
        {"failed, empty blob", Outcome::failed, std::nullopt, Event::emptyBlob, Outcome::failed,
         std::nullopt, Decision::none()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Sets both fields directly, so a row can start from any pair, even one that no run of
        // events would lead to.
        Machine machine{row.before, row.parkedBefore};
        EXPECT_EQ(apply(machine, row.event), row.decision);
        EXPECT_EQ(machine.outcome, row.after);
        EXPECT_EQ(machine.parkedBlob, row.parkedAfter);
    }
}

TEST(RealtimeOutcomeMachine, HandsAParkedRecordingOutOnlyOnce) {
    Machine machine;
    EXPECT_EQ(machine.blobReady(kBlob), Decision::park());
    EXPECT_EQ(machine.realtimeFailed(), Decision::deliverBatch(kBlob));
    // The first failure emptied the slot, so a repeated one has nothing left to deliver and the
    // same file is not transcribed twice.
    EXPECT_EQ(machine.realtimeFailed(), Decision::none());
    EXPECT_EQ(machine, (Machine{Outcome::failed, std::nullopt}));
}

TEST(RealtimeVoiceCoordinator, ComposesTheComposerTextWithTheTranscript) {
    struct Case {
        QString base, transcript, expected;
    };
    // The transcript is trimmed, then joined with one space unless the base already ends in one. A
    // blank transcript returns the base untouched, so "Buy  " keeps both its spaces.
    const Case cases[] = {
        {QStringLiteral("Buy"), QStringLiteral(" milk "), QStringLiteral("Buy milk")},
        {QStringLiteral("Buy "), QStringLiteral("milk"), QStringLiteral("Buy milk")},
        {QString(), QStringLiteral("  milk\n"), QStringLiteral("milk")},
        {QStringLiteral("Buy  "), QStringLiteral(" \n"), QStringLiteral("Buy  ")},
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RealtimeVoiceCoordinator::compose(c.base, c.transcript), c.expected)
            << c.base.toStdString() << " + " << c.transcript.toStdString();
}

TEST(VoiceError, ShowsOnlyTheUnknownPayloadAndComparesPayloads) {
    EXPECT_EQ(VoiceError::unknown(QString()).message(), QStringLiteral("Something went wrong: "));
    EXPECT_EQ(VoiceError::recorderInitFailed(QStringLiteral("a")).message(),
              QStringLiteral("Couldn't prepare the recorder."));
    // The payload takes part in equality although the message above doesn't show it.
    EXPECT_FALSE(VoiceError::recorderInitFailed(QStringLiteral("a")) ==
                 VoiceError::recorderInitFailed(QStringLiteral("b")));
    EXPECT_FALSE(VoiceError::permissionDenied() == VoiceError::failedToResume());
    EXPECT_EQ(VoiceError::failedToResume().message(), QStringLiteral("Couldn't resume recording."));
}

} // namespace
