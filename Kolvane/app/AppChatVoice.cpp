/*
 * Adapts two shared voice stores to the interface a chat composer uses, keeping no state of its
 * own. Store signals are forwarded as the interface's signals, the getters read the stores afresh
 * and translate their enums, and the commands pass straight through. Recording and transcription
 * go to the recorder store, live dictation to the coordinator. Both are held by reference, so they
 * must outlive this object.
 */
#include "app/AppChatVoice.h"

#include "voice/RealtimeVoiceCoordinator.h"
#include "voice/VoiceRecorderStore.h"

AppChatVoice::AppChatVoice(RealtimeVoiceCoordinator& realtime, VoiceRecorderStore& recorder,
                           QObject* parent)
    : ChatVoice(parent)
    , m_realtime(realtime)
    , m_recorder(recorder) {
    // Signal-to-signal connections with this object as receiver, so they end with it while the
    // shared stores live on.
    connect(&m_recorder, &VoiceRecorderStore::stateChanged, this, &ChatVoice::recorderStateChanged);
    connect(&m_recorder, &VoiceRecorderStore::transcribePhaseChanged, this,
            &ChatVoice::transcribePhaseChanged);
    // Level and elapsed time share one progress signal; a listener reads both values again
    // whichever of them moved.
    connect(&m_recorder, &VoiceRecorderStore::levelChanged, this,
            &ChatVoice::recordingProgressChanged);
    connect(&m_recorder, &VoiceRecorderStore::elapsedChanged, this,
            &ChatVoice::recordingProgressChanged);
    connect(&m_realtime, &RealtimeVoiceCoordinator::phaseChanged, this,
            &ChatVoice::realtimePhaseChanged);
    connect(&m_realtime, &RealtimeVoiceCoordinator::liveTextChanged, this,
            &ChatVoice::liveTextChanged);
    connect(&m_realtime, &RealtimeVoiceCoordinator::finalTextReady, this,
            &ChatVoice::finalTextReady);
}

ChatVoice::RecorderState AppChatVoice::recorderState() const {
    using Kind = VoiceRecorderStore::State::Kind;
    // Cases are matched by name, so the two enums need not share order or values. There is no
    // default label, which lets the compiler warn when a new kind is left out; a value outside the
    // list reads as idle.
    switch (m_recorder.state().kind) {
    case Kind::error:
        return RecorderState::error;
    case Kind::idle:
        return RecorderState::idle;
    case Kind::preparing:
        return RecorderState::preparing;
    case Kind::recording:
        return RecorderState::recording;
    case Kind::paused:
        return RecorderState::paused;
    }
    return RecorderState::idle;
}

ChatVoice::TranscribePhase AppChatVoice::transcribePhase() const {
    using Kind = VoiceRecorderStore::TranscribePhase::Kind;
    switch (m_recorder.transcribePhase().kind) {
    case Kind::failed:
        return TranscribePhase::failed;
    case Kind::ready:
        return TranscribePhase::ready;
    case Kind::idle:
        return TranscribePhase::idle;
    case Kind::transcribing:
        return TranscribePhase::transcribing;
    case Kind::empty:
        return TranscribePhase::empty;
    }
    return TranscribePhase::idle;
}

QString AppChatVoice::transcript() const {
    // The text comes from the current phase whatever its kind, so callers should look at
    // transcribePhase() before using it.
    return m_recorder.transcribePhase().text;
}

float AppChatVoice::level() const {
    return m_recorder.level();
}

qint64 AppChatVoice::elapsedMs() const {
    return m_recorder.elapsedMs();
}

void AppChatVoice::setTranscribeIdle() {
    // Replaces the whole phase with a default one, so the text of the earlier phase goes too.
    m_recorder.setTranscribePhase({});
}

void AppChatVoice::stopAndTranscribe() {
    m_recorder.stopAndTranscribe();
}

void AppChatVoice::cancelRecording() {
    m_recorder.cancel();
}

void AppChatVoice::clearTranscription() {
    m_recorder.clearTranscription();
}

void AppChatVoice::retryTranscription() {
    m_recorder.retryTranscription();
}

ChatVoice::RealtimePhase AppChatVoice::realtimePhase() const {
    switch (m_realtime.phase()) {
    case RealtimeVoiceCoordinator::Phase::idle:
        return RealtimePhase::idle;
    case RealtimeVoiceCoordinator::Phase::listening:
        return RealtimePhase::listening;
    case RealtimeVoiceCoordinator::Phase::finalizing:
        return RealtimePhase::finalizing;
    }
    return RealtimePhase::idle;
}

QString AppChatVoice::liveText() const {
    return m_realtime.liveText();
}

// Reports the coordinator's own denied flag, whereas micPermissionDenied() below asks whether
// recording is permitted at all and inverts the answer.
bool AppChatVoice::realtimePermissionDenied() const {
    return m_realtime.permissionDenied();
}

void AppChatVoice::startRealtime(const QString& prefix) {
    m_realtime.start(prefix);
}

void AppChatVoice::stopRealtime() {
    m_realtime.stop();
}

void AppChatVoice::cancelRealtime() {
    m_realtime.cancel();
}

bool AppChatVoice::micPermissionDenied() const {
    // No record permission on the desktop: refused only without a microphone.
    return !m_realtime.recordPermissionGranted();
}
