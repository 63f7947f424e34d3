/*
 * Stores each published value before emitting its signal, so a slot already reads the new one;
 * setting an equal value emits nothing.
 */
#include "chat/ChatVoice.h"

void StandInChatVoice::setRecorderState(RecorderState state) {
    if (m_state == state)
        return;
    m_state = state;
    emit recorderStateChanged();
}

void StandInChatVoice::setTranscribePhase(TranscribePhase phase, const QString& text) {
    // A new text under the same phase still counts as a change.
    if (m_phase == phase && m_transcript == text)
        return;
    m_phase = phase;
    m_transcript = text;
    emit transcribePhaseChanged();
}

void StandInChatVoice::setRealtimePhase(RealtimePhase phase) {
    if (m_realtime == phase)
        return;
    m_realtime = phase;
    emit realtimePhaseChanged();
}

void StandInChatVoice::setLiveText(const QString& text) {
    if (m_liveText == text)
        return;
    m_liveText = text;
    emit liveTextChanged();
}
