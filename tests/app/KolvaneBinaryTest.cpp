#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The real app, started offscreen with the sandbox's home and XDG folders
// (the sandbox points this process's environment at them).
struct AppProcess {
    QProcess process;

    explicit AppProcess(const QUrl& origin, const QStringList& extraArguments = {},
                        const QStringList& environment = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Offscreen, the app has no use for an X display; with one named and no
        // session bus, D-Bus would start a bus over X and hold the app's start
        // up for seconds.
        env.remove(QStringLiteral("DISPLAY"));
        for (const QString& entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(KOLVANE_BINARY));
        process.setArguments(QStringList{QStringLiteral("--backend-origin"), origin.toString()} +
                             extraArguments);
        process.start();
    }
    ~AppProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString output() { return QString::fromUtf8(process.readAllStandardOutput()); }
};

QString socketPath() {
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("kolvane.socket"));
}

TEST(KolvaneBinaryTest, AFreshStartReachesTheWelcomeScreenAndQuitsCleanly) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    AppProcess app(backend.baseUrl(), {}, {QStringLiteral("KOLVANE_QUIT_AFTER_FIRST_PAINT=1")});
    ASSERT_TRUE(app.process.waitForFinished(60000))
        << app.process.readAllStandardError().constData();
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0) << app.process.readAllStandardError().constData();
    EXPECT_EQ(app.output().trimmed(), "first paint: onboarding (OnboardingRootView)");
    // Its files went to the sandbox's private data folder, and it left no socket.
    EXPECT_TRUE(QFileInfo(sandbox.path(QStringLiteral(".local/share/Kolvane"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(socketPath()));
}

TEST(KolvaneBinaryTest, ASecondLaunchHandsItsLinkToTheFirstAndExits) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    backend.on(
        "POST", "/api/auth/native-verify-magic-link",
        FakeBackend::Response::json(200, R"({"user":{"id":"u1","email":"ada@example.com"}})"));
    AppProcess first(backend.baseUrl(), {}, {QStringLiteral("KOLVANE_LOG_RECEIVED_LINKS=1")});
    ASSERT_TRUE(waitUntil(
        [] {
            QLocalSocket probe;
            probe.connectToServer(socketPath());
            return probe.waitForConnected(100);
        },
        60000));

    AppProcess second(backend.baseUrl(), {QStringLiteral("kolvane://magic-link?token=abc")});
    ASSERT_TRUE(second.process.waitForFinished(60000));
    EXPECT_EQ(second.process.exitCode(), 0) << second.process.readAllStandardError().constData();

    QString received;
    ASSERT_TRUE(waitUntil([&] {
        first.process.waitForReadyRead(50);
        received += first.output();
        return received.contains("received: kolvane://magic-link?token=abc");
    }));
    // The running app asked for no sign-in link, so it verifies none: a link
    // any program can hand over does not sign the app in.
    QString errors;
    ASSERT_TRUE(waitUntil([&] {
        errors += QString::fromUtf8(first.process.readAllStandardError());
        return errors.contains(QStringLiteral("no sign-in link was asked for"));
    }));
    for (const FakeBackend::Request& request : backend.requests())
        EXPECT_NE(request.path, "/api/auth/native-verify-magic-link");
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

// Two apps on one data folder would each write their own copy of the
// settings over the other's. Without a shared socket (another runtime
// folder, as on a second machine that shares the home) the second one finds
// the folder's lock and stops before it reads or writes a file.
TEST(KolvaneBinaryTest, ASecondAppOnTheSameDataFolderStopsAndSaysWhy) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    AppProcess first(backend.baseUrl());
    ASSERT_TRUE(waitUntil(
        [] {
            QLocalSocket probe;
            probe.connectToServer(socketPath());
            return probe.waitForConnected(100);
        },
        60000))
        << first.process.readAllStandardError().constData();

    const QString otherRuntime = sandbox.path(QStringLiteral("other-runtime"));
    ASSERT_TRUE(QDir().mkpath(otherRuntime));
    QFile::setPermissions(otherRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    AppProcess second(backend.baseUrl(), {},
                      {QStringLiteral("XDG_RUNTIME_DIR=") + otherRuntime,
                       QStringLiteral("KOLVANE_QUIT_AFTER_FIRST_PAINT=1")});
    ASSERT_TRUE(second.process.waitForFinished(60000));
    const QString errors = QString::fromUtf8(second.process.readAllStandardError());
    EXPECT_EQ(second.process.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Kolvane is already running with the data folder")))
        << errors.toStdString();
    EXPECT_TRUE(second.output().isEmpty());
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

} // namespace
