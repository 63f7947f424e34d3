#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A small report of a fatal signal: which signal, the app's version, when,
// and the return addresses of the crashing thread. The handler writes it as
// one protobuf message to a file in the app's private data folder; the next
// launch reads it (takePending), hands it to the analytics client and deletes
// it once sent.
struct CrashReport {
    int signal = 0;
    QString signalName;
    QString appVersion;
    QDateTime timestamp; // UTC
    QList<quint64> frames;

    friend bool operator==(const CrashReport&, const CrashReport&) = default;
};

class CrashReporter {
public:
    CrashReporter() = delete;

    // The report's file in the app's data folder.
    static QString defaultReportPath();

    // Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. On
    // a fatal signal it writes a report to `reportPath` (0600, replacing an
    // earlier one), then hands the signal to the handler that was there
    // before. Installing again replaces the path and version. GUI thread.
    static void install(const QString& reportPath, const QString& appVersion);
    // Puts the earlier handlers back.
    static void uninstall();

    // The encoded message, and back; nothing when the bytes are no report.
    static QByteArray encode(const CrashReport& report);
    static std::optional<CrashReport> decode(const QByteArray& bytes);

    // The report at `reportPath`, when one is there and readable; the file is
    // left in place. An unreadable or corrupt file is deleted and gives
    // nothing.
    static std::optional<CrashReport> pending(const QString& reportPath);
};
