/*
 * Records microphone buffers into a WAV file: the input's sink converts a buffer, appends the
 * samples and stores their power, while the GUI thread starts, pauses and ends the recording. Both
 * sides meet in a shared block whose lock covers the converter, the file and the live flag. m_url
 * marks an open recording from start() until stop() or cancel(), and pause() leaves it set. An
 * ending stops the input first, then clears live under the lock before it closes the file.
 */
#include "voice/VoiceRecorder.h"

#include "voice/AudioConverter.h"
#include "voice/AudioInput.h"
#include "voice/AudioSession.h"
#include "voice/VoiceError.h"
#include "voice/VoiceFiles.h"

#include <QFile>
#include <QLoggingCategory>
#include <qcoro/qcorotimer.h>

#include <chrono>

Q_LOGGING_CATEGORY(lcVoice, "com.kolvane.app.Voice")

struct VoiceRecorder::Shared {
    QMutex lock;
    std::optional<AudioConverter> converter;
    WavWriter file;
    bool live = false;
    // Atomic because currentLevel() reads it without the lock.
    std::atomic<float> power{-160.0f};
};

VoiceRecorder::VoiceRecorder(AudioInput& input, AudioSession& session, QString folder,
                             QObject* parent)
    : QObject(parent)
    , m_input(input)
    , m_session(session)
    , m_folder(std::move(folder))
    , m_shared(std::make_shared<Shared>()) {}

// Stops the input without holding the lock, as a sink running at that moment may need it to
// finish. The sink holds only a weak reference, so one called later finds the block gone or live
// false.
VoiceRecorder::~VoiceRecorder() {
    m_input.stop();
    QMutexLocker locker(&m_shared->lock);
    m_shared->live = false;
    m_shared->file.close();
}

void VoiceRecorder::startInput() {
    std::weak_ptr<Shared> weak = m_shared;
    // Held across the input's start, so a first buffer from the input's thread waits until the
    // converter and live are set below. The input must therefore not call the sink on this thread
    // from inside start(): the lock is not recursive.
    QMutexLocker locker(&m_shared->lock);
    const AudioFormat format = m_input.start([weak](const QByteArray& buffer) {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared)
            return;
        QMutexLocker lock(&shared->lock);
        // Drops a buffer that arrives after pause(), stop() or cancel(); the file may be closed by
        // then.
        if (!shared->live || !shared->converter)
            return;
        const std::vector<int16_t> samples = shared->converter->convert(buffer);
        if (samples.empty())
            return;
        shared->file.write(samples.data(), samples.size());
        shared->power = averagePowerDb(samples.data(), samples.size());
    });
    // A resumed recording keeps its converter only when the format is the same.
    if (!m_shared->converter || !(m_shared->converter->input() == format))
        m_shared->converter.emplace(format, kSampleRate);
    m_shared->live = true;
}

QUrl VoiceRecorder::start() {
    // A failed activation is logged but does not end the start; whether recording works is decided
    // by the input.
    if (const std::optional<QString> failure = m_session.activate(false))
        qCCritical(lcVoice).noquote()
            << QStringLiteral("session activation failed: %1").arg(*failure);
    const QString folder = m_folder.isEmpty() ? VoiceFiles::recordingsDirectory() : m_folder;
    const QString path = VoiceFiles::newRecordingPath(folder);
    {
        // The file is opened before the input starts, as the first buffer may be written at once.
        // Resetting the converter makes startInput() build a fresh one even when the format equals
        // the last recording's.
        QMutexLocker locker(&m_shared->lock);
        m_shared->converter.reset();
        QString error;
        if (!m_shared->file.open(path, kSampleRate, &error)) {
            qCCritical(lcVoice).noquote() << QStringLiteral("recorder init failed: %1").arg(error);
            throw VoiceError::recorderInitFailed(error);
        }
    }
    try {
        startInput();
    } catch (const VoiceError&) {
        m_input.stop();
        // startInput() released the lock while unwinding, so it can be taken again here.
        QMutexLocker locker(&m_shared->lock);
        m_shared->live = false;
        m_shared->file.close();
        QFile::remove(path);
        throw VoiceError::recorderStartFailed(QStringLiteral("record() returned false"));
    }
    m_url = QUrl::fromLocalFile(path);
    qCInfo(lcVoice).noquote() << QStringLiteral("started: %1").arg(m_url->fileName());
    return *m_url;
}

QUrl VoiceRecorder::stop() {
    if (!m_url)
        throw VoiceError::unknown(QStringLiteral("no active recorder"));
    m_input.stop();
    {
        QMutexLocker locker(&m_shared->lock);
        m_shared->live = false;
        m_shared->file.close();
        m_shared->power = -160.0f;
    }
    // Empties m_url as it is read, so a second stop() throws and currentLevel() gives 0.
    const QUrl url = *std::exchange(m_url, std::nullopt);
    m_session.deactivate();
    qCInfo(lcVoice).noquote() << QStringLiteral("stopped: %1").arg(url.fileName());
    return url;
}

void VoiceRecorder::pause() {
    if (!m_url)
        return;
    m_input.stop();
    {
        QMutexLocker locker(&m_shared->lock);
        // The file and the converter stay as they are, so resume() appends to the same recording.
        m_shared->live = false;
    }
    qCInfo(lcVoice) << "paused for interruption";
}

QCoro::Task<> VoiceRecorder::resume() {
    if (!m_url)
        throw VoiceError::failedToResume();
    QString last;
    // Only a failed activation is tried again; an input that fails to start ends the resume at
    // once. The wait follows every failed attempt, the fifth too, so giving up takes at least 5 x
    // 250 ms = 1.25 s.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        const std::optional<QString> failure = m_session.activate(true);
        if (!failure) {
            try {
                startInput();
            } catch (const VoiceError&) {
                qCCritical(lcVoice) << "resume record() returned false";
                throw VoiceError::failedToResume();
            }
            qCInfo(lcVoice) << "resumed from interruption";
            co_return;
        }
        last = *failure;
        qCInfo(lcVoice).noquote()
            << QStringLiteral("resume attempt %1 failed: %2").arg(attempt).arg(last);
        co_await QCoro::sleepFor(std::chrono::milliseconds(250));
    }
    qCCritical(lcVoice).noquote()
        << QStringLiteral("resume session reactivation failed after retries: %1").arg(last);
    throw VoiceError::failedToResume();
}

void VoiceRecorder::cancel() {
    if (!m_url)
        return;
    m_input.stop();
    {
        QMutexLocker locker(&m_shared->lock);
        m_shared->live = false;
        m_shared->file.close();
        m_shared->power = -160.0f;
    }
    VoiceFiles::remove(*std::exchange(m_url, std::nullopt));
    m_session.deactivate();
    qCInfo(lcVoice) << "canceled";
}

float VoiceRecorder::levelForPower(float db) {
    if (db < -50.0f)
        return 0.0f;
    if (db >= 0.0f)
        return 1.0f;
    // Linear between the two limits: -25 dB gives 25 / 50 = 0.5. The -160 stored by stop() was
    // already cut to 0 above.
    return (db + 50.0f) / 50.0f;
}

float VoiceRecorder::currentLevel() const {
    if (!m_url)
        return 0.0f;
    return levelForPower(m_shared->power.load());
}
