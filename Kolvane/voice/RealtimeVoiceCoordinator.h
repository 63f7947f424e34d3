#pragma once

#include "platform/BackgroundTaskGrant.h"
#include "platform/OwnedTask.h"
#include "voice/RealtimeOutcomeMachine.h"
#include "voice/RealtimeSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class APIClient;
class AudioInput;
class DelayScheduler;
class RealtimeAudioCapture;
class RealtimeTranscriptionClient;
struct RealtimeTranscriptionEvent;
struct TranscriptionResponse;

// Uploads a finished recording to the backend's transcription route. Both
// dictation roads transcribe through it.
QCoro::Task<TranscriptionResponse> transcribeRecording(APIClient& api, QUrl fileURL);

// Realtime dictation into the chat composer: captures the microphone, has
// the backend mint a client secret, streams the audio to the transcription
// service and shows the growing transcript after the composer's text. Stop
// commits the audio and waits up to 8 s for the final text, which the backend
// tidies; whenever the realtime road fails, the recording is uploaded and
// transcribed instead, and when that fails too the recording is handed on
// for a retry rather than lost. GUI thread only.
class RealtimeVoiceCoordinator : public QObject {
    Q_OBJECT

public:
    enum class Phase {
        idle,
        listening,
        finalizing
    };

    struct Services {
        APIClient* api = nullptr;
        AudioInput* input = nullptr;
        RealtimeSettings settings;
        DelayScheduler* scheduler = nullptr; // the wait for the final text
        BackgroundTaskGrant* background = nullptr;
        // The private folder for recordings; empty: the app's own.
        QString recordingsFolder;
        std::chrono::milliseconds completionTimeout{8000};
        std::chrono::milliseconds cleanupLimit{4000};
        // Takes a recording whose batch transcription failed, so that the
        // user can have it transcribed again; whoever takes it deletes it
        // once it is done with it. Unset: the recording is deleted.
        std::function<void(QUrl)> keepFailedRecording;
    };

    explicit RealtimeVoiceCoordinator(Services services, QObject* parent = nullptr);
    ~RealtimeVoiceCoordinator() override;

    // The composer text for a transcript: `base`, one space unless it ends
    // with one, then the trimmed text; either alone when the other is empty.
    static QString compose(const QString& base, const QString& text);

    Phase phase() const { return m_phase; }
    QString liveText() const { return m_liveText; }
    bool permissionDenied() const { return m_permissionDenied; }
    const RealtimeOutcomeMachine& machine() const { return m_machine; }
    std::optional<QUrl> parkedFileURL() const { return m_parkedFileURL; }
    bool hasCommitted() const { return m_hasCommitted; }
    RealtimeTranscriptionClient* client() const;

    // Whether the microphone may be used: on the desktop, whether there is one.
    bool recordPermissionGranted() const;

    void start(const QString& prefix);
    OwnedTask stop();
    void cancel();

signals:
    void phaseChanged();
    void liveTextChanged();
    // The final text of a dictation (the prefix, one space, the words
    // heard), sent once and only when it is not blank.
    void finalTextReady(const QString& text);

private:
    void setPhase(Phase phase);
    void setLiveText(const QString& text);
    void setPermissionDenied(bool denied);

    OwnedTask mintAndConnect(quint64 generation);
    void handleEvent(const RealtimeTranscriptionEvent& event);
    void realtimeFailure(const QString& reason);
    void act(const RealtimeOutcomeMachine::Decision& decision);
    OwnedTask deliverRealtime(QString text, quint64 generation);
    OwnedTask deliverBatch(QUrl url, quint64 generation);
    void deliver(const QString& text);
    void tearDownRealtime();
    void resetToIdle();
    void cancelTimeout();
    void endBackgroundTask();
    QString recordingsFolder() const;

    Services m_services;
    Phase m_phase = Phase::idle;
    QString m_liveText;
    bool m_permissionDenied = false;
    RealtimeOutcomeMachine m_machine;
    QString m_basePrefix;
    std::optional<QUrl> m_parkedFileURL;
    bool m_hasCommitted = false;
    std::unique_ptr<RealtimeAudioCapture> m_capture;
    QPointer<RealtimeTranscriptionClient> m_client;
    quint64 m_timeoutTicket = 0;
    BackgroundTaskGrant::Identifier m_bgTask = BackgroundTaskGrant::invalid;
    // Bumped by every start and every return to idle: a result that arrives
    // for an earlier dictation only removes its own file.
    quint64 m_generation = 0;
};
