#pragma once

#include "chat/ChatVoice.h"

class RealtimeVoiceCoordinator;
class VoiceRecorderStore;

// The composer's dictation over the app's voice stores: realtime dictation
// through the coordinator, push-to-talk through the recorder store. One per
// chat screen; the stores are shared. GUI thread only.
class AppChatVoice final : public ChatVoice {
    Q_OBJECT

public:
    AppChatVoice(RealtimeVoiceCoordinator& realtime, VoiceRecorderStore& recorder,
                 QObject* parent = nullptr);

    RecorderState recorderState() const override;
    TranscribePhase transcribePhase() const override;
    QString transcript() const override;
    float level() const override;
    qint64 elapsedMs() const override;
    void setTranscribeIdle() override;
    void stopAndTranscribe() override;
    void cancelRecording() override;
    void clearTranscription() override;
    void retryTranscription() override;

    RealtimePhase realtimePhase() const override;
    QString liveText() const override;
    bool realtimePermissionDenied() const override;
    void startRealtime(const QString& prefix) override;
    void stopRealtime() override;
    void cancelRealtime() override;

    bool micPermissionDenied() const override;

private:
    RealtimeVoiceCoordinator& m_realtime;
    VoiceRecorderStore& m_recorder;
};
