/*
 * Records from the input, converts each buffer and passes it on twice, to a WAV file and as Base64
 * to the GUI thread. The sink runs on the input's thread and touches only Shared, under its lock;
 * it queues chunks in `pending` and posts drain(), which emits them on the object's own thread.
 * start() opens the file before the input, since the sink writes to it. stop() halts the input
 * first, then closes the file and drains the rest, so no chunk follows finished().
 */
#include "voice/RealtimeAudioCapture.h"

#include "voice/AudioConverter.h"
#include "voice/AudioInput.h"
#include "voice/VoiceError.h"
#include "voice/VoiceFiles.h"
#include "voice/WavWriter.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

Q_LOGGING_CATEGORY(lcRealtimeCapture, "com.kolvane.app.RealtimeCapture")

// What the input's thread and the GUI thread share, under `lock`. The input's
// sink holds it weakly: once the capture is gone the sink does nothing.
struct RealtimeAudioCapture::Shared {
    QMutex lock;
    // Empty until start() knows the input's format; the sink drops buffers without it.
    std::optional<AudioConverter> converter;
    WavWriter file;
    bool live = false;
    QStringList pending;
    RealtimeAudioCapture* owner = nullptr;
};

RealtimeAudioCapture::RealtimeAudioCapture(AudioInput& input, QString folder, QObject* parent)
    : QObject(parent)
    , m_input(input)
    , m_folder(std::move(folder))
    , m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
}

RealtimeAudioCapture::~RealtimeAudioCapture() {
    bool live = false;
    {
        QMutexLocker locker(&m_shared->lock);
        live = m_shared->live;
    }
    if (live)
        stop();
    // Clearing the owner under the lock keeps the sink, which may still hold Shared, from posting
    // to a destroyed object.
    QMutexLocker locker(&m_shared->lock);
    m_shared->owner = nullptr;
}

void RealtimeAudioCapture::start() {
    // The audio session is the desktop's own: nothing to activate.
    const QString path = VoiceFiles::newRecordingPath(m_folder);
    {
        QMutexLocker locker(&m_shared->lock);
        QString error;
        if (!m_shared->file.open(path, kSampleRate, &error))
            throw VoiceError::recorderInitFailed(error);
        m_shared->live = true;
    }
    m_fileURL = QUrl::fromLocalFile(path);

    std::weak_ptr<Shared> weak = m_shared;
    AudioFormat format;
    try {
        // The converter needs the input's format, which start() gives: the
        // sink waits for it under the lock.
        QMutexLocker locker(&m_shared->lock);
        format = m_input.start([weak](const QByteArray& buffer) {
            const std::shared_ptr<Shared> shared = weak.lock();
            if (!shared)
                return;
            QMutexLocker lock(&shared->lock);
            if (!shared->live || !shared->converter)
                return;
            const std::vector<int16_t> samples = shared->converter->convert(buffer);
            if (samples.empty())
                return;
            // A failed write still sends the chunk.
            shared->file.write(samples.data(), samples.size());
            const QByteArray raw(reinterpret_cast<const char*>(samples.data()),
                                 qsizetype(samples.size() * 2));
            // Only the append that finds the list empty posts a drain: three buffers arriving
            // before the GUI thread runs cause one queued call, which emits three chunks.
            const bool wake = shared->pending.isEmpty();
            shared->pending.append(QString::fromLatin1(raw.toBase64()));
            if (wake && shared->owner)
                QMetaObject::invokeMethod(shared->owner, &RealtimeAudioCapture::drain,
                                          Qt::QueuedConnection);
        });
        if (format.sampleRate <= 0)
            throw VoiceError::recorderStartFailed(QStringLiteral("input format unavailable"));
        m_shared->converter.emplace(format, kSampleRate);
    } catch (const VoiceError&) {
        // The try block's locker is gone by now, so a sink call waiting for the lock can finish
        // while the input stops.
        m_input.stop();
        QMutexLocker locker(&m_shared->lock);
        m_shared->live = false;
        m_shared->file.close();
        QFile::remove(path);
        m_fileURL.reset();
        throw;
    }
    qCInfo(lcRealtimeCapture).noquote()
        << QStringLiteral("realtime capture started: %1").arg(m_fileURL->fileName());
}

void RealtimeAudioCapture::drain() {
    QStringList chunks;
    {
        // The list is taken under the lock but emitted outside it, so a slot may call stop(),
        // which locks again, and the input's thread is not held up.
        QMutexLocker locker(&m_shared->lock);
        chunks.swap(m_shared->pending);
    }
    for (const QString& piece : std::as_const(chunks))
        emit chunk(piece);
}

std::optional<QUrl> RealtimeAudioCapture::stop() {
    // Called without the lock, because a sink call still running may need it to return.
    m_input.stop();
    bool wasLive = false;
    {
        QMutexLocker locker(&m_shared->lock);
        wasLive = m_shared->live;
        m_shared->live = false;
        m_shared->file.close();
    }
    // What was captured before the stop still goes out, ahead of the end.
    drain();
    if (wasLive)
        emit finished();
    qCInfo(lcRealtimeCapture) << "realtime capture stopped";
    return m_fileURL;
}

void RealtimeAudioCapture::discard() {
    stop();
    if (m_fileURL)
        VoiceFiles::remove(*m_fileURL);
    m_fileURL.reset();
}
