#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class AudioInput;

// The microphone side of realtime dictation: every captured buffer is
// converted to 24 kHz mono 16-bit PCM on the input's thread, appended to a
// WAV file and handed to the GUI thread as one Base64 chunk (chunk()), in
// capture order and without limit. One capture serves one dictation.
class RealtimeAudioCapture : public QObject {
    Q_OBJECT

public:
    static constexpr int kSampleRate = 24000;

    // Recordings go into `folder`, which must be private to the user.
    RealtimeAudioCapture(AudioInput& input, QString folder, QObject* parent = nullptr);
    ~RealtimeAudioCapture() override;

    // Opens the WAV file and starts the input. Throws VoiceError.
    void start();
    // Ends capture: the input stops, chunks still on their way are delivered,
    // finished() is emitted, the file is closed. Safe to call again; gives the
    // file each time.
    std::optional<QUrl> stop();
    // stop(), then deletes the file.
    void discard();
    std::optional<QUrl> fileURL() const { return m_fileURL; }

signals:
    void chunk(const QString& base64);
    void finished();

private:
    struct Shared;
    void drain();

    AudioInput& m_input;
    QString m_folder;
    std::shared_ptr<Shared> m_shared;
    std::optional<QUrl> m_fileURL;
};
