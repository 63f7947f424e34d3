#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcSingleInstance, "com.kolvane.app.SingleInstance")
}

QString SingleInstance::defaultServerName() {
    return serverNameIn(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                        QDir::tempPath());
}

QString SingleInstance::serverNameIn(const QString& runtimeFolder, const QString& tempFolder) {
    if (!runtimeFolder.isEmpty())
        return QDir(runtimeFolder).filePath(QStringLiteral("kolvane.socket"));
    // Without a runtime folder the socket goes into a folder of the user's
    // own in the temporary folder, never beside other users' files: whoever
    // listens on a shared path would receive the links the app is opened
    // with.
    const QByteArray folder =
        QFile::encodeName(QDir(tempFolder).filePath(QStringLiteral("kolvane-%1").arg(::getuid())));
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcSingleInstance)
            << "running without single instance: cannot create" << QFile::decodeName(folder);
        return {};
    }
    // lstat: a link planted in the folder's place is not followed.
    struct stat info {};
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        qCWarning(lcSingleInstance)
            << "running without single instance:" << QFile::decodeName(folder)
            << "is not a folder that only this user can reach";
        return {};
    }
    return QDir(QFile::decodeName(folder)).filePath(QStringLiteral("kolvane.socket"));
}

bool SingleInstance::peerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        length != sizeof peer)
        return false;
    return peer.uid == ::getuid();
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
    , m_server(new QLocalServer(this)) {
    // Only the user's own processes may hand links to the app.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() {
    m_server->close();
}

bool SingleInstance::handOff(const QString& serverName, const QStringList& arguments,
                             int timeoutMs) {
    if (serverName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The links may carry sign-in tokens: they go only to this user's app.
    if (!peerIsThisUser(socket.socketDescriptor())) {
        qCWarning(lcSingleInstance)
            << "not handing links to" << serverName << ": another user listens there";
        socket.abort();
        return false;
    }
    QByteArray message;
    for (const QString& argument : arguments) {
        if (!argument.isEmpty())
            message += argument.toUtf8().replace('\n', ' ') + '\n';
    }
    socket.write(message);
    socket.write("\n"); // an empty line ends the message
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance closes the connection once it has the message.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen() {
    if (m_server->isListening())
        return true;
    if (m_serverName.isEmpty())
        return false;
    // Ask first: with owner-only access the server binds beside the path and
    // renames over it, so listening would take the socket from a running
    // instance instead of failing.
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (probe.waitForConnected(500)) {
        probe.disconnectFromServer();
        return false;
    }
    // Nobody answers: at most a socket left behind by an ended process.
    QLocalServer::removeServer(m_serverName);
    if (m_server->listen(m_serverName))
        return true;
    qCWarning(lcSingleInstance) << "cannot listen on" << m_serverName << ":"
                                << m_server->errorString();
    return false;
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            qCWarning(lcSingleInstance) << "refused a connection from another user";
            socket->abort();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > maximumMessageBytes) {
                qCWarning(lcSingleInstance) << "dropped an oversized message from another launch";
                socket->abort();
                return;
            }
            if (!buffer->endsWith("\n\n") && *buffer != "\n")
                return;
            QStringList arguments;
            for (const QByteArray& line : buffer->split('\n')) {
                if (!line.isEmpty())
                    arguments.append(QString::fromUtf8(line));
            }
            buffer->clear();
            socket->disconnectFromServer();
            emit argumentsReceived(arguments);
        });
    }
}
