/*
 * Writes and reads WAV files. `open()` creates and locks the file and puts down a header with a
 * data size of zero, `write()` appends samples and counts their bytes, and `close()` writes the
 * header again with that count. Until then the header does not tell how much was recorded.
 * `readWav()` shares no state with the writer: it walks the chunks of a file held in memory, and
 * also takes float samples and several channels.
 */
#include "voice/WavWriter.h"

#include <QtEndian>

#include <sys/file.h>
#include <sys/stat.h>

namespace {

void put32(QByteArray& bytes, quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void put16(QByteArray& bytes, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

} // namespace

QByteArray WavWriter::header(int sampleRate, quint32 dataBytes) {
    QByteArray bytes;
    bytes.reserve(44);
    bytes.append("RIFF", 4);
    // RIFF counts what follows its own first 8 bytes, so 36 of the header's 44 plus the samples:
    // 32000 bytes of samples give 32036.
    put32(bytes, 36 + dataBytes);
    bytes.append("WAVEfmt ", 8);
    put32(bytes, 16);
    put16(bytes, 1); // PCM
    put16(bytes, 1); // mono
    put32(bytes, quint32(sampleRate));
    // Bytes per second, then bytes per frame and bits per sample: 16000 Hz gives 32000, 2 and 16.
    put32(bytes, quint32(sampleRate) * 2);
    put16(bytes, 2);
    put16(bytes, 16);
    bytes.append("data", 4);
    put32(bytes, dataBytes);
    return bytes;
}

bool WavWriter::open(const QString& path, int sampleRate, QString* error) {
    close();
    m_file.setFileName(path);
    m_sampleRate = sampleRate;
    m_dataBytes = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    // A sweep that opened the new file before the lock was taken may have
    // removed it: the path must still name the file that is locked.
    struct stat opened {};
    struct stat named {};
    const int fd = m_file.handle();
    // The lock is tried without waiting. Inode and device are compared together, since an inode
    // number is unique only within one file system.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 ||
        ::stat(QFile::encodeName(path).constData(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
        if (error)
            *error = QStringLiteral("the new recording file was removed while it was opened");
        // The path is not removed here: by now it may name another file, or none.
        m_file.close();
        return false;
    }
    const QByteArray head = header(sampleRate, 0);
    if (m_file.write(head) != head.size()) {
        if (error)
            *error = m_file.errorString();
        m_file.close();
        QFile::remove(path);
        return false;
    }
    return true;
}

bool WavWriter::write(const int16_t* samples, size_t count) {
    if (!m_file.isOpen())
        return false;
    const qint64 bytes = qint64(count) * 2;
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "samples are written as they are in memory");
    if (m_file.write(reinterpret_cast<const char*>(samples), bytes) != bytes)
        return false;
    m_dataBytes += bytes;
    return true;
}

void WavWriter::close() {
    if (!m_file.isOpen())
        return;
    // The new header is as long as the first, so it replaces those 44 bytes and leaves the samples
    // as they are.
    if (m_file.seek(0))
        m_file.write(header(m_sampleRate, quint32(m_dataBytes)));
    m_file.close();
}

std::optional<WavData> readWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    WavData wav;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        // A data chunk may claim more than the file holds and is cut to the bytes present; another
        // chunk that does so makes the file unreadable.
        if (body + qsizetype(size) > bytes.size() && id != "data")
            return std::nullopt;
        // With 16 bytes present, the last field read, at offset 14, still lies inside the chunk.
        // This chunk must come before the data, where the walk ends.
        if (id == "fmt " && size >= 16) {
            const char* f = bytes.constData() + body;
            const quint16 tag = qFromLittleEndian<quint16>(f);
            wav.channels = qFromLittleEndian<quint16>(f + 2);
            wav.sampleRate = int(qFromLittleEndian<quint32>(f + 4));
            wav.bitsPerSample = qFromLittleEndian<quint16>(f + 14);
            wav.isFloat = tag == 3;
            haveFormat =
                (tag == 1 && wav.bitsPerSample == 16) || (tag == 3 && wav.bitsPerSample == 32);
        } else if (id == "data") {
            wav.samples = bytes.mid(body, std::min<qsizetype>(size, bytes.size() - body));
            return haveFormat && wav.channels > 0 && wav.sampleRate > 0
                       ? std::optional<WavData>(wav)
                       : std::nullopt;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 6 bytes.
        at = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}
