// kolvane-local-backend: a stand-in for the product's backend on this
// machine, so that the app runs end to end without the real one.

#include "BackendServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>
#include <thread>

namespace {

// SIGINT and SIGTERM, which end the stand-in.
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

int main(int argc, char** argv) {
    // The stop signals are blocked before any thread starts, so every thread
    // inherits the mask and none of them is interrupted by one: a handler
    // running on the realtime socket's thread or a worker cannot shut the
    // server down from there. One thread waits for them instead (below).
    const sigset_t stopping = stopSignals();
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kolvane-local-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A local stand-in for the Kolvane backend, on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (default 8787)."),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    const QString defaultDataDir =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("kolvane-local-backend"));
    const QCommandLineOption dataOption(
        QStringLiteral("data-dir"),
        QStringLiteral("Folder for the backend's settings and database (default %1).")
            .arg(defaultDataDir),
        QStringLiteral("folder"), defaultDataDir);
    const QCommandLineOption cardsOption(
        QStringLiteral("tool-cards"),
        QStringLiteral("Mark the card tools as \"card\" in the day state's toolDisplay."));
    const QCommandLineOption noSeedOption(QStringLiteral("no-seed"),
                                          QStringLiteral("Start new accounts with empty days."));
    const QCommandLineOption logRequestsOption(
        QStringLiteral("log-requests"), QStringLiteral("Print a line for every request served."));
    parser.addOption(portOption);
    const QCommandLineOption realtimePortOption(
        QStringLiteral("realtime-port"),
        QStringLiteral("Port of the realtime transcription socket (default: the port after "
                       "--port)."),
        QStringLiteral("port"));
    parser.addOption(realtimePortOption);
    parser.addOption(logRequestsOption);
    parser.addOption(dataOption);
    parser.addOption(cardsOption);
    parser.addOption(noSeedOption);
    const QCommandLineOption appCommandOption(
        QStringLiteral("app-command"),
        QStringLiteral("Command run with each kolvane:// link the Google consent page answers, "
                       "as the desktop's link handler would (e.g. the app with its options)."),
        QStringLiteral("command"));
    parser.addOption(appCommandOption);
    parser.process(app);

    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535) {
        std::fprintf(stderr, "kolvane-local-backend: bad port %s\n",
                     qPrintable(parser.value(portOption)));
        return 2;
    }

    try {
        localbackend::BackendServer::Options options;
        options.dataDir = parser.value(dataOption);
        options.port = port;
        options.logRequests = parser.isSet(logRequestsOption);
        options.realtimePort = port < 65535 ? port + 1 : 0;
        if (parser.isSet(realtimePortOption)) {
            bool realtimeOk = false;
            options.realtimePort = parser.value(realtimePortOption).toInt(&realtimeOk);
            if (!realtimeOk || options.realtimePort < 0 || options.realtimePort > 65535) {
                std::fprintf(stderr, "kolvane-local-backend: bad realtime port %s\n",
                             qPrintable(parser.value(realtimePortOption)));
                return 2;
            }
        }
        if (parser.isSet(cardsOption))
            options.toolDisplayCards = true;
        if (parser.isSet(noSeedOption))
            options.seedDemoDays = false;
        options.appCommand = parser.value(appCommandOption);
        localbackend::BackendServer server(options);
        const localbackend::BackendSettings& settings = server.settings();
        std::printf("kolvane-local-backend: data in %s\n", qPrintable(options.dataDir));
        if (server.createdSettings()) {
            std::printf("Review account created: %s, password %s (kept in settings.json)\n",
                        qPrintable(settings.reviewEmail), qPrintable(settings.reviewPassword));
        } else {
            std::printf(
                "Review account: %s (password in %s)\n", qPrintable(settings.reviewEmail),
                qPrintable(QDir(options.dataDir).filePath(QStringLiteral("settings.json"))));
        }
        std::printf("Sign-in codes and links are printed here; no mail is sent.\n");
        // A stop signal makes run() return; the server then shuts down on
        // this thread. The waiter lives until run() has returned, and is
        // then woken with a signal of its own.
        std::atomic<bool> served{false};
        std::thread waiter([&server, &served, stopping] {
            int signal = 0;
            sigwait(&stopping, &signal);
            // Asked again until run() has returned: a signal that came while
            // the server was still starting finds nothing to stop yet.
            while (!served) {
                server.interrupt();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const auto endWaiter = [&] {
            served = true;
            pthread_kill(waiter.native_handle(), SIGTERM);
            waiter.join();
        };
        try {
            server.run([](int boundPort) {
                std::printf("Listening on http://127.0.0.1:%d\n", boundPort);
                std::fflush(stdout);
            });
        } catch (...) {
            endWaiter();
            throw;
        }
        endWaiter();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kolvane-local-backend: %s\n", error.what());
        return 1;
    }
    return 0;
}
