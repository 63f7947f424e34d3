#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>

// Writes mono 16-bit little-endian PCM as a WAV file. The file is created
// owner-only; the header's sizes are filled in when it is closed. While it is
// open the file holds a shared lock of the kernel's (flock), which tells any
// process's start sweep that it is being written.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file (it must not exist) and locks it. False with `error`
    // set on failure.
    bool open(const QString& path, int sampleRate, QString* error = nullptr);
    bool isOpen() const { return m_file.isOpen(); }
    bool write(const int16_t* samples, size_t count);
    void close();
    qint64 dataBytes() const { return m_dataBytes; }

    // The 44-byte header of a mono 16-bit file holding `dataBytes` of samples.
    static QByteArray header(int sampleRate, quint32 dataBytes);

private:
    QFile m_file;
    int m_sampleRate = 0;
    qint64 m_dataBytes = 0;
};

// What a WAV file holds, as read by WavFileAudioInput and tests.
struct WavData {
    int sampleRate = 0;
    int channels = 0;
    bool isFloat = false;
    int bitsPerSample = 0;
    QByteArray samples; // interleaved, as stored
};

// Reads a PCM (16-bit integer or 32-bit float) WAV file; nothing when it is
// not one.
std::optional<WavData> readWav(const QString& path);
