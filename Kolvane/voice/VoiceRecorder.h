#pragma once

#include "voice/WavWriter.h"

#include <QMutex>
#include <QObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

class AudioInput;
class AudioSession;
class AudioConverter;

// Push-to-talk's microphone: records one 16 kHz mono 16-bit WAV file at a
// time, pauses and resumes it around interruptions of the audio session, and
// meters its level. GUI thread; the input's thread only converts and writes
// under the recorder's lock.
class VoiceRecorder : public QObject {
    Q_OBJECT

public:
    static constexpr int kSampleRate = 16000;

    // Recordings go into `folder` (private to the user); empty: the app's own.
    VoiceRecorder(AudioInput& input, AudioSession& session, QString folder = {},
                  QObject* parent = nullptr);
    ~VoiceRecorder() override;

    // Throws VoiceError.
    QUrl start();
    // The finished file, which the caller owns from then on. Throws VoiceError.
    QUrl stop();
    void pause();
    // Reactivates the session (up to 5 attempts, 0.25 s apart) and records
    // again. Throws VoiceError::failedToResume.
    QCoro::Task<> resume();
    // Discards the recording and its file.
    void cancel();
    // 0...1 from the average power of the latest buffer (-50 dB and below: 0).
    float currentLevel() const;
    static float levelForPower(float db);

private:
    struct Shared;
    void startInput();

    AudioInput& m_input;
    AudioSession& m_session;
    QString m_folder;
    std::shared_ptr<Shared> m_shared;
    std::optional<QUrl> m_url;
};
