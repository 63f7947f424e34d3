#pragma once

#include "platform/OwnedTask.h"
#include "voice/VoiceError.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AudioInterruptions;
class Clock;
class DelayScheduler;
class VoiceRecorder;
struct TranscriptionResponse;

// Push-to-talk dictation: the recording's state, its level and elapsed time,
// and the transcription of the last recording. Pauses on an interruption of
// the audio session and resumes when the system allows. GUI thread only.
class VoiceRecorderStore : public QObject {
    Q_OBJECT

public:
    struct State {
        enum class Kind {
            error,
            idle,
            preparing,
            recording,
            paused
        };
        Kind kind = Kind::idle;
        std::optional<VoiceError> error; // error
        friend bool operator==(const State&, const State&) = default;
    };

    struct TranscribePhase {
        enum class Kind {
            failed, // audioURL kept for a retry
            ready,  // text, trimmed and never empty
            idle,
            transcribing,
            empty
        };
        Kind kind = Kind::idle;
        QUrl audioURL;
        QString text;
        friend bool operator==(const TranscribePhase&, const TranscribePhase&) = default;
    };

    using Transcriber = std::function<QCoro::Task<TranscriptionResponse>(QUrl)>;

    struct Services {
        VoiceRecorder* recorder = nullptr;
        Transcriber transcribe;
        const Clock* clock = nullptr;
        DelayScheduler* scheduler = nullptr; // the meter and the elapsed time
        AudioInterruptions* interruptions = nullptr;
    };

    explicit VoiceRecorderStore(Services services, QObject* parent = nullptr);
    ~VoiceRecorderStore() override;

    State state() const { return m_state; }
    float level() const { return m_level; }
    qint64 elapsedMs() const { return m_elapsedMs; }
    TranscribePhase transcribePhase() const { return m_phase; }
    void setTranscribePhase(const TranscribePhase& phase);

    // Starts a recording. No control of the app calls it: the composer's
    // microphone starts realtime dictation instead.
    void startRecording();
    void stopAndTranscribe();
    OwnedTask cancel();
    void clearTranscription();
    void retryTranscription();
    // A recording whose transcription failed on another road (realtime
    // dictation's fallback) becomes this store's failed transcription: a
    // retry uploads it again, and clearing deletes it. It replaces an
    // earlier failed one, whose recording is deleted.
    void keepFailedTranscription(const QUrl& audioURL);

signals:
    void stateChanged();
    void levelChanged();
    void elapsedChanged();
    void transcribePhaseChanged();

private:
    void setState(const State& state);
    void setLevel(float level);
    void setElapsed(qint64 ms);
    OwnedTask interruptionBegan();
    OwnedTask interruptionEnded(bool shouldResume);
    void startMeter();
    void startElapsedTimer();
    void stopLoops();
    void resetRecordingClock();
    qint64 currentElapsed() const;
    OwnedTask transcribe(QUrl url, quint64 generation);

    Services m_services;
    State m_state;
    float m_level = 0;
    qint64 m_elapsedMs = 0;
    TranscribePhase m_phase;
    std::optional<QDateTime> m_recordingStartedAt;
    qint64 m_accumulatedMs = 0;
    quint64 m_meterTicket = 0;
    quint64 m_elapsedTicket = 0;
    // Bumped whenever a transcription is replaced, cleared or retried: the
    // replaced one then only removes its file.
    quint64 m_transcribeGeneration = 0;
};
