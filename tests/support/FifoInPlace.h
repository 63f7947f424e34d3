#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A FIFO where a file the app reads should be. A reader that opens it would
// wait for a writer forever; so that a test of such a reader fails instead of
// hanging, a watchdog opens the writing end whenever someone waits on the
// reading end and closes it at once (the reader then sees an empty file).
class FifoInPlace {
public:
    explicit FifoInPlace(QString path)
        : m_path(std::move(path)) {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
        m_watchdog = std::thread([this] {
            const QByteArray native = QFile::encodeName(m_path);
            while (!m_stop) {
                // Succeeds only while a reader has it open (ENXIO otherwise).
                const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoInPlace() {
        m_stop = true;
        m_watchdog.join();
        ::unlink(QFile::encodeName(m_path).constData());
    }
    FifoInPlace(const FifoInPlace&) = delete;
    FifoInPlace& operator=(const FifoInPlace&) = delete;

    bool made() const { return m_made; }

private:
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::thread m_watchdog;
};
