#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The dictation the composer drives: push-to-talk (a recording that comes
// back as a transcript) and realtime dictation (live text while listening, a
// final text when kept). The composer only needs what the recorders publish
// and the few calls it makes; the app hands in its own over the voice
// stores. GUI thread only.
class ChatVoice : public QObject {
    Q_OBJECT

public:
    enum class RecorderState {
        idle,
        preparing,
        recording,
        paused,
        error
    };
    enum class TranscribePhase {
        idle,
        transcribing,
        ready, // with transcript()
        empty,
        failed
    };
    enum class RealtimePhase {
        idle,
        listening,
        finalizing
    };

    using QObject::QObject;

    // Push-to-talk.
    virtual RecorderState recorderState() const = 0;
    virtual TranscribePhase transcribePhase() const = 0;
    virtual QString transcript() const = 0; // the text of a ready phase
    virtual float level() const = 0;
    virtual qint64 elapsedMs() const = 0;
    virtual void setTranscribeIdle() = 0;
    virtual void stopAndTranscribe() = 0;
    virtual void cancelRecording() = 0;
    // Drops a running transcription and the kept recording of a failed one.
    virtual void clearTranscription() = 0;
    virtual void retryTranscription() = 0;

    // Realtime dictation.
    virtual RealtimePhase realtimePhase() const = 0;
    virtual QString liveText() const = 0;
    virtual bool realtimePermissionDenied() const = 0;
    // Starts listening with `prefix` as the live text's start; the phase is
    // idle on return when the start failed.
    virtual void startRealtime(const QString& prefix) = 0;
    virtual void stopRealtime() = 0;
    virtual void cancelRealtime() = 0;

    // Whether the system refuses the microphone.
    virtual bool micPermissionDenied() const = 0;

signals:
    void recorderStateChanged();
    void transcribePhaseChanged();
    void realtimePhaseChanged();
    void liveTextChanged();
    // A dictation ended with this text (never blank).
    void finalTextReady(const QString& text);
    // The recording's level or elapsed time moved.
    void recordingProgressChanged();
};

// Dictation without recorders, for tests and screens built without the
// app's: push-to-talk stays idle and a realtime start ends idle (so the
// composer says it couldn't start). Every published value can be set, so
// tests play the recorders' part.
class StandInChatVoice final : public ChatVoice {
    Q_OBJECT

public:
    using ChatVoice::ChatVoice;

    RecorderState recorderState() const override { return m_state; }
    TranscribePhase transcribePhase() const override { return m_phase; }
    QString transcript() const override { return m_transcript; }
    float level() const override { return 0; }
    qint64 elapsedMs() const override { return 0; }
    void setTranscribeIdle() override { setTranscribePhase(TranscribePhase::idle); }
    void stopAndTranscribe() override {}
    void cancelRecording() override { setRecorderState(RecorderState::idle); }
    void clearTranscription() override {
        ++clearTranscriptionCalls;
        setTranscribePhase(TranscribePhase::idle);
    }
    void retryTranscription() override { ++retryTranscriptionCalls; }

    RealtimePhase realtimePhase() const override { return m_realtime; }
    QString liveText() const override { return m_liveText; }
    bool realtimePermissionDenied() const override { return false; }
    void startRealtime(const QString& prefix) override { startedWith.append(prefix); }
    void stopRealtime() override {}
    void cancelRealtime() override { setRealtimePhase(RealtimePhase::idle); }
    // Denied when the probe says so (the app asks whether any microphone is
    // present: there is no permission to read), else `micDenied`.
    bool micPermissionDenied() const override { return micProbe ? micProbe() : micDenied; }

    void setRecorderState(RecorderState state);
    void setTranscribePhase(TranscribePhase phase, const QString& text = {});
    void setRealtimePhase(RealtimePhase phase);
    void setLiveText(const QString& text);

    bool micDenied = false;
    std::function<bool()> micProbe;
    QStringList startedWith;
    int clearTranscriptionCalls = 0;
    int retryTranscriptionCalls = 0;

private:
    RecorderState m_state = RecorderState::idle;
    TranscribePhase m_phase = TranscribePhase::idle;
    QString m_transcript;
    RealtimePhase m_realtime = RealtimePhase::idle;
    QString m_liveText;
};
