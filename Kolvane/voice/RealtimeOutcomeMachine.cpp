/*
 * Keeps a dictation's outcome, which leaves `active` once and for good, and a parked recording, so
 * that the first final text or failure settles what later results do.
 */
#include "voice/RealtimeOutcomeMachine.h"

using Decision = RealtimeOutcomeMachine::Decision;

Decision RealtimeOutcomeMachine::realtimeFinal(const QString& text) {
    if (outcome != Outcome::active)
        return Decision::none();
    outcome = Outcome::finalized;
    // The coordinator deletes the parked file itself.
    parkedBlob.reset();
    return Decision::deliverRealtime(text);
}

Decision RealtimeOutcomeMachine::realtimeFailed() {
    if (outcome != Outcome::active)
        return Decision::none();
    outcome = Outcome::failed;
    // Taking the URL out hands the recording to the batch road once; with nothing parked,
    // blobReady() delivers it later.
    const std::optional<QUrl> parked = std::exchange(parkedBlob, std::nullopt);
    return parked ? Decision::deliverBatch(*parked) : Decision::none();
}

Decision RealtimeOutcomeMachine::blobReady(const std::optional<QUrl>& url) {
    switch (outcome) {
    case Outcome::active:
        parkedBlob = url;
        return Decision::park();
    case Outcome::finalized:
        return Decision::discardBlob();
    case Outcome::failed:
        return url ? Decision::deliverBatch(*url) : Decision::none();
    }
    return Decision::none();
}
