/*
 * Catches fatal signals, writes a small protobuf report to a file and passes the signal on.
 * install() copies the path and version into one static state and stores the earlier handlers
 * there as it puts its own in; onFatalSignal() reads that state when a signal arrives, and
 * uninstall() puts the stored handlers back. A later call of pending() reads the file and turns it
 * into a CrashReport through decode(), which reverses encode(). The handler packs its own message
 * rather than calling encode(), because encode() allocates.
 */
#include "platform/CrashReporter.h"

#include "CrashReport.pb-c.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <array>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 48;
constexpr std::size_t kPathCapacity = 4096;
constexpr std::size_t kVersionCapacity = 64;
constexpr std::size_t kAltStackSize = 64 * 1024;

// Everything the handler needs is prepared before a signal can arrive: it
// only fills a message on its stack, packs it into a fixed buffer and writes
// it with async-signal-safe calls.
struct HandlerState {
    char path[kPathCapacity] = {};
    char version[kVersionCapacity] = {};
    // Runs parallel to kSignals: previous[i] is the earlier action for kSignals[i], which is how
    // indexOf() finds the one to restore.
    struct sigaction previous[kSignals.size()] = {};
    bool installed = false;
};

// install() calls this before it sets a handler, so the static is already constructed when a
// signal comes and no first-time initialisation runs inside the handler.
HandlerState& state() {
    static HandlerState instance;
    return instance;
}

alignas(16) char altStack[kAltStackSize];

// Gives string literals, so the handler can point the message at them without allocating.
const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

int indexOf(int signal) {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == signal)
            return int(i);
    return -1;
}

// Runs on the thread that took the signal. The signal stays blocked until this returns, so the
// raise() at the end is held back and takes effect, under the restored action, once the handler is
// left.
void onFatalSignal(int signal, siginfo_t* info, void* context) {
    HandlerState& s = state();
    void* addresses[kMaxFrames];
    const int depth = backtrace(addresses, kMaxFrames);
    uint64_t frames[kMaxFrames];
    for (int i = 0; i < depth; ++i)
        frames[i] = uint64_t(reinterpret_cast<uintptr_t>(addresses[i]));

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);

    Kolvane__CrashReport message = KOLVANE__CRASH_REPORT__INIT;
    message.signal = signal;
    message.signal_name = const_cast<char*>(signalName(signal));
    message.app_version = s.version;
    message.has_timestamp_ms = 1;
    // Whole milliseconds since the epoch: 5 s and 250000000 ns give 5 * 1000 + 250 = 5250.
    message.timestamp_ms = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    message.n_frames = size_t(depth > 0 ? depth : 0);
    message.frames = frames;

    // The size is checked before packing because pack() takes no limit. 48 frames need at most 480
    // bytes at ten bytes per 64-bit varint, before tags, and the version adds at most 63. A
    // message that did not fit would leave no file, but the signal is still handed on.
    uint8_t buffer[1024];
    if (kolvane__crash_report__get_packed_size(&message) <= sizeof buffer) {
        const size_t size = kolvane__crash_report__pack(&message, buffer);
        const int fd = open(s.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            size_t written = 0;
            // write() may take fewer bytes than asked, so the loop goes on from the offset
            // reached.
            while (written < size) {
                const ssize_t n = write(fd, buffer + written, size - written);
                if (n <= 0)
                    break;
                written += size_t(n);
            }
            close(fd);
        }
    }

    // Hand the signal on to whoever handled it before (the default action
    // when nobody did), so the process still ends as it would have.
    const int index = indexOf(signal);
    if (index >= 0) {
        const struct sigaction& previous = s.previous[index];
        // The flag tells which member of the union holds the earlier handler. One that takes
        // siginfo is called directly, since a raised signal would lose the original fault address
        // and context; any other gets the signal again through raise().
        if (previous.sa_flags & SA_SIGINFO) {
            sigaction(signal, &previous, nullptr);
            if (previous.sa_sigaction) {
                previous.sa_sigaction(signal, info, context);
                return;
            }
        } else {
            sigaction(signal, &previous, nullptr);
        }
    } else {
        ::signal(signal, SIG_DFL);
    }
    raise(signal);
}

// Copies at most capacity - 1 bytes over a zeroed target, so the text ends in a null byte: a
// version of 70 bytes keeps its first 63.
void copyText(char* target, std::size_t capacity, const QByteArray& text) {
    std::memset(target, 0, capacity);
    std::memcpy(target, text.constData(), std::min<std::size_t>(text.size(), capacity - 1));
}

} // namespace

QString CrashReporter::defaultReportPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("crash-report.pb"));
}

void CrashReporter::install(const QString& reportPath, const QString& appVersion) {
    HandlerState& s = state();
    copyText(s.path, sizeof s.path, QFile::encodeName(reportPath));
    copyText(s.version, sizeof s.version, appVersion.toUtf8());
    // The path and version are already replaced at this point. Going on would store onFatalSignal
    // as its own predecessor, and the handler would then call itself.
    if (s.installed)
        return;

    // The first call of backtrace loads its unwinder, which may allocate: do
    // it now rather than inside the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    // A thread that overflowed its stack has no room left for a handler. SA_ONSTACK below runs it
    // on this separate stack, which sigaltstack() sets for the calling thread.
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &s.previous[i]);
    s.installed = true;
}

void CrashReporter::uninstall() {
    HandlerState& s = state();
    if (!s.installed)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &s.previous[i], nullptr);
    s.installed = false;
}

// The message borrows the bytes of name, version and frames, so these locals must live until
// pack() is done. An invalid timestamp is left out, and decode() then gives an invalid one back.
QByteArray CrashReporter::encode(const CrashReport& report) {
    const QByteArray name = report.signalName.toUtf8();
    const QByteArray version = report.appVersion.toUtf8();
    QList<uint64_t> frames;
    for (quint64 frame : report.frames)
        frames.append(frame);

    Kolvane__CrashReport message = KOLVANE__CRASH_REPORT__INIT;
    message.signal = report.signal;
    message.signal_name = const_cast<char*>(name.constData());
    message.app_version = const_cast<char*>(version.constData());
    message.has_timestamp_ms = report.timestamp.isValid() ? 1 : 0;
    message.timestamp_ms = report.timestamp.toMSecsSinceEpoch();
    message.n_frames = size_t(frames.size());
    message.frames = frames.data();

    QByteArray bytes(qsizetype(kolvane__crash_report__get_packed_size(&message)),
                     Qt::Uninitialized);
    kolvane__crash_report__pack(&message, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

// The unpacked message is on the heap: what is needed is copied into the report before
// free_unpacked() releases it. Absent optional fields keep the report's defaults.
std::optional<CrashReport> CrashReporter::decode(const QByteArray& bytes) {
    Kolvane__CrashReport* message = kolvane__crash_report__unpack(
        nullptr, size_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.constData()));
    if (!message)
        return std::nullopt;
    CrashReport report;
    report.signal = message->signal;
    if (message->signal_name)
        report.signalName = QString::fromUtf8(message->signal_name);
    if (message->app_version)
        report.appVersion = QString::fromUtf8(message->app_version);
    if (message->has_timestamp_ms)
        report.timestamp = QDateTime::fromMSecsSinceEpoch(message->timestamp_ms, Qt::UTC);
    for (size_t i = 0; i < message->n_frames; ++i)
        report.frames.append(message->frames[i]);
    kolvane__crash_report__free_unpacked(message, nullptr);
    return report;
}

std::optional<CrashReport> CrashReporter::pending(const QString& reportPath) {
    QFile file(reportPath);
    if (!file.exists())
        return std::nullopt;
    std::optional<CrashReport> report;
    // A file above 64 KiB is not read at all. It leaves the report empty, as a failed decode does,
    // and is removed below.
    if (file.open(QIODevice::ReadOnly) && file.size() <= 64 * 1024)
        report = decode(file.readAll());
    file.close();
    if (!report)
        QFile::remove(reportPath);
    return report;
}
