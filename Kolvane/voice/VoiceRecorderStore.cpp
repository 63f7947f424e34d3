/*
 * Drives a push-to-talk recording and the transcription after it as two separate states: m_state
 * for the microphone, m_phase for the text. An interruption moves recording to paused and, if the
 * resume works, back. stopAndTranscribe() hands the file to transcribe(), and a new recording may
 * start while the text is still awaited. Recorded time is m_accumulatedMs plus the span since
 * m_recordingStartedAt, which is unset while paused. m_transcribeGeneration decides whether a
 * transcription's result still counts; a failed one leaves its file in m_phase for a retry.
 */
#include "voice/VoiceRecorderStore.h"

#include "day/DelayScheduler.h"
#include "net/TranscriptionResponse.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"
#include "voice/AudioSession.h"
#include "voice/VoiceFiles.h"
#include "voice/VoiceRecorder.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVoice)

namespace {

// The level is read about 20 times a second, the time shown is renewed about 10 times.
constexpr qint64 kMeterMs = 50;
constexpr qint64 kElapsedMs = 100;

} // namespace

VoiceRecorderStore::VoiceRecorderStore(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {
    Q_ASSERT(m_services.recorder && m_services.clock && m_services.scheduler);
    if (m_services.interruptions) {
        connect(m_services.interruptions, &AudioInterruptions::began, this,
                [this] { interruptionBegan(); });
        connect(m_services.interruptions, &AudioInterruptions::ended, this,
                [this](bool shouldResume) { interruptionEnded(shouldResume); });
    }
}

VoiceRecorderStore::~VoiceRecorderStore() {
    // The scheduled callbacks capture this object, so they must be cancelled before it goes.
    stopLoops();
}

void VoiceRecorderStore::setState(const State& state) {
    // An equal value is not announced, here and in the setters below, so the timer loops signal
    // only real changes.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void VoiceRecorderStore::setLevel(float level) {
    if (m_level == level)
        return;
    m_level = level;
    emit levelChanged();
}

void VoiceRecorderStore::setElapsed(qint64 ms) {
    if (m_elapsedMs == ms)
        return;
    m_elapsedMs = ms;
    emit elapsedChanged();
}

void VoiceRecorderStore::setTranscribePhase(const TranscribePhase& phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit transcribePhaseChanged();
}

// For example, 3000 ms recorded before an interruption and 2000 ms since the resume give 5000;
// while paused only the 3000 count.
qint64 VoiceRecorderStore::currentElapsed() const {
    qint64 ms = m_accumulatedMs;
    if (m_recordingStartedAt)
        ms += m_recordingStartedAt->msecsTo(m_services.clock->now());
    return ms;
}

void VoiceRecorderStore::startRecording() {
    // An earlier error does not block a new try, while a recording that runs or is paused does.
    if (m_state.kind != State::Kind::idle && m_state.kind != State::Kind::error)
        return;
    try {
        m_services.recorder->start();
    } catch (const VoiceError& error) {
        setState({State::Kind::error, error});
        return;
    }
    // Reached only once the recorder has started, so a failed start leaves the time shown as it
    // was.
    m_accumulatedMs = 0;
    m_recordingStartedAt = m_services.clock->now();
    setElapsed(0);
    setState({State::Kind::recording, std::nullopt});
    startMeter();
    startElapsedTimer();
}

// Schedules one reading, and that reading schedules the next, until stopLoops() cancels the
// pending ticket. A ticket of 0 means none is pending; cancelling first keeps a second call from
// running two loops.
void VoiceRecorderStore::startMeter() {
    if (m_meterTicket)
        m_services.scheduler->cancel(m_meterTicket);
    m_meterTicket = m_services.scheduler->schedule(kMeterMs, [this] {
        // The ticket is spent once its callback runs, so it is cleared before startMeter() would
        // cancel it.
        m_meterTicket = 0;
        setLevel(m_services.recorder->currentLevel());
        startMeter();
    });
}

void VoiceRecorderStore::startElapsedTimer() {
    if (m_elapsedTicket)
        m_services.scheduler->cancel(m_elapsedTicket);
    m_elapsedTicket = m_services.scheduler->schedule(kElapsedMs, [this] {
        m_elapsedTicket = 0;
        if (m_recordingStartedAt)
            setElapsed(currentElapsed());
        startElapsedTimer();
    });
}

void VoiceRecorderStore::stopLoops() {
    if (m_meterTicket)
        m_services.scheduler->cancel(m_meterTicket);
    if (m_elapsedTicket)
        m_services.scheduler->cancel(m_elapsedTicket);
    m_meterTicket = m_elapsedTicket = 0;
    // Set here because no further reading will bring the meter down.
    setLevel(0);
}

void VoiceRecorderStore::resetRecordingClock() {
    stopLoops();
    m_recordingStartedAt.reset();
    m_accumulatedMs = 0;
}

OwnedTask VoiceRecorderStore::interruptionBegan() {
    if (m_state.kind != State::Kind::recording)
        co_return;
    m_services.recorder->pause();
    if (m_recordingStartedAt) {
        // Closes the running span into the total, so the length of the interruption is not
        // counted.
        m_accumulatedMs += m_recordingStartedAt->msecsTo(m_services.clock->now());
        m_recordingStartedAt.reset();
    }
    setElapsed(m_accumulatedMs);
    stopLoops();
    setState({State::Kind::paused, std::nullopt});
    qCInfo(lcVoice) << "interruption began — state→paused";
    Haptics::notification(HapticNotificationType::warning);
}

OwnedTask VoiceRecorderStore::interruptionEnded(bool shouldResume) {
    if (m_state.kind != State::Kind::paused)
        co_return;
    if (!shouldResume) {
        qCInfo(lcVoice) << "interruption ended — staying paused (.shouldResume not set)";
        co_return;
    }
    // A failed resume leaves the state at paused, from which stopAndTranscribe() and cancel() can
    // still be called.
    try {
        co_await m_services.recorder->resume();
    } catch (const std::exception& error) {
        qCCritical(lcVoice).noquote()
            << QStringLiteral("interruption ended — auto-resume failed, staying paused for "
                              "manual retry: %1")
                   .arg(describe(error));
        co_return;
    }
    // Stopped or cancelled while resuming: nothing to resume any more.
    if (m_state.kind != State::Kind::paused)
        co_return;
    // The new span begins only after the resume and its retries, so the waiting adds nothing to
    // the recorded time.
    m_recordingStartedAt = m_services.clock->now();
    setState({State::Kind::recording, std::nullopt});
    startMeter();
    startElapsedTimer();
    qCInfo(lcVoice) << "interruption ended — auto-resumed";
}

void VoiceRecorderStore::stopAndTranscribe() {
    if (m_state.kind != State::Kind::recording && m_state.kind != State::Kind::paused)
        return;
    // The time shown stays at what was recorded.
    setElapsed(currentElapsed());
    // Must come after the time is read: it clears both values that currentElapsed() adds up.
    resetRecordingClock();
    QUrl url;
    try {
        url = m_services.recorder->stop();
    } catch (const VoiceError& error) {
        qCCritical(lcVoice).noquote() << QStringLiteral("stop failed: %1").arg(error.message());
        // m_phase is left alone, so an earlier failed recording can still be retried.
        setState({State::Kind::error, error});
        return;
    }
    setState({State::Kind::idle, std::nullopt});
    // The transcription this one replaces is cancelled, and a failed
    // recording kept for a retry would be left behind otherwise.
    if (m_phase.kind == TranscribePhase::Kind::failed)
        VoiceFiles::remove(m_phase.audioURL);
    setTranscribePhase({TranscribePhase::Kind::transcribing, {}, {}});
    // Raising the number outdates a transcription still under way, which then removes its own file
    // when it returns.
    transcribe(url, ++m_transcribeGeneration);
}

// Discards only the recording; the transcription of an earlier one goes on.
OwnedTask VoiceRecorderStore::cancel() {
    if (m_state.kind != State::Kind::recording && m_state.kind != State::Kind::paused)
        co_return;
    resetRecordingClock();
    m_services.recorder->cancel();
    setState({State::Kind::idle, std::nullopt});
}

void VoiceRecorderStore::clearTranscription() {
    // A running request is not stopped here, but its number no longer matches, so its result is
    // dropped.
    ++m_transcribeGeneration;
    if (m_phase.kind == TranscribePhase::Kind::failed)
        VoiceFiles::remove(m_phase.audioURL);
    setTranscribePhase({});
}

void VoiceRecorderStore::keepFailedTranscription(const QUrl& audioURL) {
    ++m_transcribeGeneration;
    // The file handed in may be the one already kept; removing it then would lose the recording
    // meant for the retry.
    if (m_phase.kind == TranscribePhase::Kind::failed && m_phase.audioURL != audioURL)
        VoiceFiles::remove(m_phase.audioURL);
    setTranscribePhase({TranscribePhase::Kind::failed, audioURL, {}});
}

void VoiceRecorderStore::retryTranscription() {
    if (m_phase.kind != TranscribePhase::Kind::failed)
        return;
    // Copied out first, as the next line replaces the phase that holds it.
    const QUrl url = m_phase.audioURL;
    setTranscribePhase({TranscribePhase::Kind::transcribing, {}, {}});
    transcribe(url, ++m_transcribeGeneration);
}

// Answers for the file from here on: removes it on success or when outdated, keeps it on failure
// for retryTranscription().
OwnedTask VoiceRecorderStore::transcribe(QUrl url, quint64 generation) {
    std::optional<QString> text;
    QString failure;
    try {
        text = (co_await m_services.transcribe(url)).text.trimmed();
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // A call started as number 4 that returns when the counter is at 5 is outdated, whether it
    // succeeded or failed.
    if (generation != m_transcribeGeneration) {
        // Replaced or cleared meanwhile: its file goes, its result does not.
        VoiceFiles::remove(url);
        co_return;
    }
    // No value means the request failed; a value that is blank after trimming is a success and
    // ends as empty below.
    if (!text) {
        qCCritical(lcVoice).noquote() << QStringLiteral("transcribe failed: %1").arg(failure);
        setTranscribePhase({TranscribePhase::Kind::failed, url, {}});
        co_return;
    }
    VoiceFiles::remove(url);
    const bool empty = text->isEmpty();
    setTranscribePhase(empty ? TranscribePhase{TranscribePhase::Kind::empty, {}, {}}
                             : TranscribePhase{TranscribePhase::Kind::ready, {}, *text});
    qCInfo(lcVoice).noquote()
        << QStringLiteral("transcribe completed: empty=%1").arg(empty ? 1 : 0);
}
