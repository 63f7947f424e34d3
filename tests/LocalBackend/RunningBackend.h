#pragma once

// The stand-in backend of one test: its own data folder in a temporary
// directory, served on a free loopback port, streaming with short pauses, with
// a clock the test moves and the console lines (sign-in codes and links)
// kept for the test to read.

#include "BackendServer.h"
#include "BackendStore.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <mutex>

class RunningBackend {
public:
    // New accounts start empty unless `seedDemoDays`.
    explicit RunningBackend(const QString& dataDir = {}, bool seedDemoDays = false,
                            bool toolDisplayCards = false)
        : m_dataDir(dataDir.isEmpty() ? m_temp.filePath(QStringLiteral("backend")) : dataDir)
        , m_seedDemoDays(seedDemoDays)
        , m_toolDisplayCards(toolDisplayCards) {
        start();
    }

    // Stops the server and starts a new one on the same data folder.
    void restart() {
        m_server.reset();
        start();
    }

    localbackend::BackendServer& server() { return *m_server; }
    QString dataDir() const { return m_dataDir; }
    int port() const { return m_server->port(); }
    QUrl origin() const { return QUrl(m_server->origin()); }

    // Moves the backend's clock on.
    void advance(qint64 seconds) {
        std::lock_guard lock(m_mutex);
        m_now = m_now.addSecs(seconds);
    }

    QStringList lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

    // The last code or link token printed for `email`; empty when none was.
    QString lastCode(const QString& email) const {
        return lastMatch(email, QStringLiteral("code ([A-Z2-9]{6})"));
    }
    QString lastLinkToken(const QString& email) const {
        return lastMatch(email, QStringLiteral("token=([A-Za-z0-9_-]+)"));
    }

private:
    void start() {
        localbackend::BackendServer::Options options;
        options.dataDir = m_dataDir;
        options.streamPauseMs = 2;
        options.seedDemoDays = m_seedDemoDays;
        options.toolDisplayCards = m_toolDisplayCards;
        options.console = [this](const QString& line) {
            std::lock_guard lock(m_mutex);
            m_lines.append(line);
        };
        m_server = std::make_unique<localbackend::BackendServer>(options);
        m_server->store().setClock([this] {
            std::lock_guard lock(m_mutex);
            return m_now;
        });
        m_server->start();
    }

    QString lastMatch(const QString& email, const QString& pattern) const {
        const QRegularExpression expression(pattern);
        const QStringList all = lines();
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (!all[i].contains(email + QLatin1Char(':')))
                continue;
            const QRegularExpressionMatch match = expression.match(all[i]);
            if (match.hasMatch())
                return match.captured(1);
        }
        return {};
    }

    QTemporaryDir m_temp;
    QString m_dataDir;
    bool m_seedDemoDays = false;
    bool m_toolDisplayCards = false;
    mutable std::mutex m_mutex;
    QStringList m_lines;
    // Today at 07:30 local time, after the demo's morning weigh-in and before
    // any open slot of the day is due, so that which slots wait for catch-up
    // does not depend on when the test runs.
    QDateTime m_now = QDateTime(QDate::currentDate(), QTime(7, 30)).toUTC();
    std::unique_ptr<localbackend::BackendServer> m_server;
};
