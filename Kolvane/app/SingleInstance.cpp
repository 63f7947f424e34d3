#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace {
Q_LOGGING_CATEGORY(lcSingleInstance, "com.kolvane.app.SingleInstance")
}

QString SingleInstance::defaultServerName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("kolvane.socket"));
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
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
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

bool SingleInstance::isListening() const {
    return m_server->isListening();
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
