/*
 * Runs a local websocket server that answers streamed audio with a fixed phrase, word by word.
 * RealtimePeer owns the thread; its Worker lives there with the server, the sockets and the
 * connection table, so that table needs no lock. start() and stop() reach the worker through
 * blocking calls. A socket passes through accept(), which trades its secret for an account, and
 * then each text message goes to handle(), which counts samples and sends words. The VoiceService
 * is therefore called from the worker's thread.
 */
#include "RealtimePeer.h"

#include "VoiceService.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QWebSocketServer>

#include <stdexcept>

namespace localbackend {

namespace {

void sendJson(QWebSocket* socket, const QJsonObject& object) {
    socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// The client secret in the second subprotocol, after the key prefix.
QString secretOf(QWebSocket* socket) {
    // The header is a comma-separated list. Entries of 24 characters or fewer are skipped, and one
    // of 30 yields its last 6. With no fitting entry the result is empty and goes to
    // consumeSecret() all the same.
    const QByteArray header = socket->request().rawHeader("Sec-WebSocket-Protocol");
    for (const QByteArray& raw : header.split(',')) {
        const QString entry = QString::fromLatin1(raw.trimmed());
        if (entry != QLatin1String("realtime") && entry.size() > RealtimePeer::keyPrefixLength)
            return entry.mid(RealtimePeer::keyPrefixLength);
    }
    return {};
}

} // namespace

class RealtimePeer::Worker : public QObject {
public:
    Worker(VoiceService& voice, bool fails)
        : m_voice(voice)
        , m_fails(fails) {}

    // Null until listen() has run; afterwards the worker owns it as its QObject parent.
    QWebSocketServer* server = nullptr;

    bool listen(int port) {
        // Created here and not in the constructor, because listen() runs on the worker's thread
        // and a QObject belongs to the thread that creates it.
        server = new QWebSocketServer(QStringLiteral("kolvane-realtime"),
                                      QWebSocketServer::NonSecureMode, this);
        server->setSupportedSubprotocols({QStringLiteral("realtime")});
        if (!server->listen(QHostAddress::LocalHost, quint16(port)))
            return false;
        connect(server, &QWebSocketServer::newConnection, this, [this] {
            // Takes pending connections until the queue gives null, so several that arrive
            // together are all handled.
            while (QWebSocket* socket = server->nextPendingConnection())
                accept(socket);
        });
        return true;
    }

private:
    struct Connection {
        QString userId; // the account whose secret opened it
        // Running total over all appends, so a second of audio may be spread over many messages.
        qint64 samples = 0;
        // Also the index of the next word to send.
        int wordsSent = 0;
        bool failed = false;
    };

    void accept(QWebSocket* socket) {
        // Qt hands the socket over as a child of the server; from here the worker owns it.
        socket->setParent(this);
        // Before anything is read: a frame that declares more is refused at
        // its header, not gathered.
        socket->setMaxAllowedIncomingFrameSize(quint64(maxMessageBytes));
        socket->setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
        // Both clean-up connections are made before the secret is checked, so a refused socket is
        // deleted too. Removing the entry on destruction keeps dangling pointers out of the table.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this,
                [this, socket] { m_connections.remove(socket); });
        const std::optional<QString> userId = m_voice.consumeSecret(secretOf(socket));
        // A refused socket gets no table entry and no message handler, so nothing it sends is
        // acted on.
        if (!userId) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("invalid, used or expired client secret"));
            return;
        }
        // The entry must exist before messages arrive, since handle() ignores sockets it cannot
        // find.
        m_connections.insert(socket, Connection{*userId});
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { handle(socket, text); });
        sendJson(socket, {{QStringLiteral("type"), QStringLiteral("session.created")}});
    }

    void handle(QWebSocket* socket, const QString& text) {
        auto it = m_connections.find(socket);
        if (it == m_connections.end() || it->failed)
            return;
        // Text that is not a JSON object becomes an empty object, whose empty type matches neither
        // branch, so it is ignored.
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = message.value(QStringLiteral("type")).toString();
        const QStringList words = m_voice.phrase().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (type == QLatin1String("input_audio_buffer.append")) {
            if (m_fails) {
                // From now on handle() returns early for this socket: the error goes out once, and
                // later appends and commits get no answer.
                it->failed = true;
                sendJson(socket,
                         {{QStringLiteral("type"), QStringLiteral("error")},
                          {QStringLiteral("error"),
                           QJsonObject{{QStringLiteral("code"), QStringLiteral("unavailable")},
                                       {QStringLiteral("message"),
                                        QStringLiteral("realtime transcription is off")}}}});
                return;
            }
            const QByteArray audio = QByteArray::fromBase64(
                message.value(QStringLiteral("audio")).toString().toLatin1());
            // Samples are 16 bits, so 4800 bytes add 2400 samples, a tenth of a second. If one
            // message lifts the total from 0 to 60000, the loop sends two words, for 24000 and
            // 48000; the third waits for 72000.
            it->samples += audio.size() / 2;
            // One word for each whole second of audio.
            while (it->wordsSent < words.size() &&
                   it->samples >= (it->wordsSent + 1) * sampleRate) {
                // Words after the first carry a leading space, so joining the deltas gives
                // readable text.
                const QString delta =
                    (it->wordsSent == 0 ? QString() : QStringLiteral(" ")) + words[it->wordsSent];
                ++it->wordsSent;
                sendJson(socket,
                         {{QStringLiteral("type"),
                           QStringLiteral("conversation.item.input_audio_transcription.delta")},
                          {QStringLiteral("item_id"), QStringLiteral("item_1")},
                          {QStringLiteral("delta"), delta}});
            }
        } else if (type == QLatin1String("input_audio_buffer.commit")) {
            // The completed transcript is the whole phrase, however many words have gone out by
            // then.
            sendJson(socket,
                     {{QStringLiteral("type"), QStringLiteral("input_audio_buffer.committed")}});
            sendJson(socket,
                     {{QStringLiteral("type"),
                       QStringLiteral("conversation.item.input_audio_transcription.completed")},
                      {QStringLiteral("item_id"), QStringLiteral("item_1")},
                      {QStringLiteral("transcript"), m_voice.phrase()}});
        }
    }

    VoiceService& m_voice;
    bool m_fails;
    QHash<QWebSocket*, Connection> m_connections;
};

RealtimePeer::RealtimePeer(VoiceService& voice, bool fails)
    : m_voice(voice)
    , m_fails(fails) {}

RealtimePeer::~RealtimePeer() {
    // The thread has to end before its member is destroyed, as destroying a running QThread aborts
    // the program.
    stop();
}

int RealtimePeer::start(int port) {
    m_worker = new Worker(m_voice, m_fails);
    m_worker->moveToThread(&m_thread);
    // The worker is deleted by its own thread as that thread finishes, so no other code may delete
    // it.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("realtime peer"));
    m_thread.start();
    bool listening = false;
    // Blocking keeps the captured references valid and makes the result readable on return. Called
    // from the worker's own thread, it would deadlock.
    QMetaObject::invokeMethod(
        m_worker,
        [&] {
            listening = m_worker->listen(port);
            // Asking the server matters when port is 0, because the system then picks the number.
            m_port = listening ? m_worker->server->serverPort() : 0;
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        // The thread is already running, so it is ended before throwing. The server object exists
        // even when listening failed, so stop() can close it.
        stop();
        throw std::runtime_error("cannot listen for the realtime socket on 127.0.0.1:" +
                                 std::to_string(port));
    }
    return m_port;
}

void RealtimePeer::stop() {
    // Makes a call before start() or a second call do nothing, as when the destructor follows an
    // explicit stop().
    if (!m_thread.isRunning())
        return;
    // The server is closed on its own thread, while that thread's event loop still runs to take
    // the call.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->server->close(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    // Once this returns the worker is gone, so the pointer is cleared.
    m_thread.wait();
    m_worker = nullptr;
}

} // namespace localbackend
