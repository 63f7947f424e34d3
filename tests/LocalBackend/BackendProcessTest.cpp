// The stand-in as its own process: a stop signal ends it cleanly, whichever
// of its threads the system hands the signal to.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/types.h>

namespace {

// A port nothing listens on at the moment.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The id of the process's thread with that name.
std::optional<pid_t> threadNamed(qint64 pid, const QString& name) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toUtf8())
            return static_cast<pid_t>(tid.toLongLong());
    }
    return std::nullopt;
}

} // namespace

TEST(BackendProcessTest, AStopSignalEndsTheStandInWhicheverThreadItReaches) {
    struct Case {
        const char* what;
        int signal;
        QString thread; // empty: the process as a whole
    };
    const QList<Case> cases = {
        {"SIGTERM to the process", SIGTERM, {}},
        {"SIGINT to the process", SIGINT, {}},
        // The system may deliver a process's signal to any of its threads.
        {"SIGTERM reaching the realtime socket's thread", SIGTERM, QStringLiteral("realtime peer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        const int port = freePort();
        ASSERT_GT(port, 0);
        QProcess backend;
        backend.setProgram(QStringLiteral(KOLVANE_LOCAL_BACKEND_BINARY));
        backend.setArguments({QStringLiteral("--port"), QString::number(port),
                              QStringLiteral("--realtime-port"), QStringLiteral("0"),
                              QStringLiteral("--data-dir"), data.path()});
        backend.start();
        ASSERT_TRUE(backend.waitForStarted(10000));
        QByteArray output;
        while (!output.contains("Listening on") && backend.waitForReadyRead(30000))
            output += backend.readAllStandardOutput();
        ASSERT_TRUE(output.contains("Listening on")) << output.constData();

        pid_t target = static_cast<pid_t>(backend.processId());
        if (!c.thread.isEmpty()) {
            const std::optional<pid_t> thread = threadNamed(backend.processId(), c.thread);
            ASSERT_TRUE(thread) << qPrintable(c.thread);
            target = *thread;
        }
        // A thread's id given to kill() sends the process's signal to that
        // thread first.
        ASSERT_EQ(::kill(target, c.signal), 0);
        const bool ended = backend.waitForFinished(30000);
        if (!ended) {
            backend.kill();
            backend.waitForFinished(5000);
        }
        ASSERT_TRUE(ended) << backend.readAllStandardError().constData();
        EXPECT_EQ(backend.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(backend.exitCode(), 0);
        const QByteArray errors = backend.readAllStandardError();
        EXPECT_FALSE(errors.contains("Dead lock")) << errors.constData();
    }
}
