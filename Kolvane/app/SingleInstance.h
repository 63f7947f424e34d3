#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// Keeps the app to one process per user. The first launch listens on a
// local socket in the user's runtime folder (owner-only); a later launch
// hands its arguments (the links the desktop opened it with) to the first
// over that socket and exits. GUI thread only.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Arguments larger than this are not taken from another process.
    static constexpr qsizetype maximumMessageBytes = 64 * 1024;

    // The socket path in the user's runtime folder; see serverNameIn.
    static QString defaultServerName();
    // "kolvane.socket" in `runtimeFolder`, or, when there is none, in a
    // folder "kolvane-<uid>" of `tempFolder` that the user owns and only the
    // user can reach (created 0700). Empty, with a log line, when that
    // folder cannot be had: the app then runs without single instance.
    static QString serverNameIn(const QString& runtimeFolder, const QString& tempFolder);
    // True when the process at the other end of the connected local socket
    // runs as this process's user.
    static bool peerIsThisUser(qintptr descriptor);

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `arguments` to a running instance of this user; true when one
    // took them. A listener of another user gets nothing.
    static bool handOff(const QString& serverName, const QStringList& arguments,
                        int timeoutMs = 2000);

    // Becomes the running instance: gives false when another one answers on
    // the socket (hand the arguments off then). A socket left behind by a
    // process that ended is replaced.
    bool listen();
    QString serverName() const { return m_serverName; }

signals:
    // Another launch handed over its arguments.
    void argumentsReceived(const QStringList& arguments);

private:
    void acceptConnection();

    QString m_serverName;
    QLocalServer* m_server;
};
