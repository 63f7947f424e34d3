/*
 * Runs one WebSocket session that sends audio as JSON frames and turns the replies into transcript
 * events. connectToService() opens the socket; send() queues frames until the handshake is done,
 * and handleMessage() sorts incoming frames by their type. Deltas and completed texts go through
 * update(), which keeps one text per item and emits them joined. Socket errors, a closed
 * connection, an error frame and close() all meet in finish(), after which the client sends and
 * handles nothing more and cannot be reopened.
 */
#include "voice/RealtimeTranscriptionClient.h"

#include "net/LogRedaction.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

Q_LOGGING_CATEGORY(lcRealtimeSTT, "com.kolvane.app.RealtimeSTT")

RealtimeTranscriptionClient::RealtimeTranscriptionClient(QString clientSecret,
                                                         RealtimeSettings settings, QObject* parent)
    : QObject(parent)
    , m_secret(std::move(clientSecret))
    , m_settings(std::move(settings)) {}

RealtimeTranscriptionClient::~RealtimeTranscriptionClient() {
    if (m_socket) {
        // Disconnected first, so that abort() cannot call back into a client being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void RealtimeTranscriptionClient::connectToService() {
    if (m_socket || m_didFinish)
        return;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(m_socket, &QWebSocket::connected, this, [this] {
        // From here send() writes straight to the socket; the frames queued before go out first,
        // in their order.
        m_open = true;
        for (const QString& frame : std::exchange(m_queued, {}))
            m_socket->sendTextMessage(frame);
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            &RealtimeTranscriptionClient::handleMessage);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(bytes);
        // Bytes that are not valid UTF-8 are dropped without ending the session.
        if (!decoder.hasError())
            handleMessage(text);
    });
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                finish(QStringLiteral("receive error: ") + m_socket->errorString());
            });
    // A failure may raise both error and disconnected; finish() lets only the first one count.
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        const QString reason = m_socket->closeReason();
        finish(QStringLiteral("receive error: ") +
               (reason.isEmpty()
                    ? QStringLiteral("the connection closed (%1)").arg(int(m_socket->closeCode()))
                    : reason));
    });

    QWebSocketHandshakeOptions options;
    options.setSubprotocols({QStringLiteral("realtime"), m_settings.keyPrefix + m_secret});
    m_socket->open(QNetworkRequest(m_settings.endpoint()), options);
}

bool RealtimeTranscriptionClient::send(const QJsonObject& message) {
    if (!m_socket || m_didFinish)
        return false;
    const QString frame = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    // True here means only that the frame is queued. Audio queued this way counts as sent, so a
    // commit made before the handshake is accepted and follows its audio out.
    if (!m_open) {
        m_queued.append(frame);
        return true;
    }
    m_socket->sendTextMessage(frame);
    // The socket may have failed while sending; that ends the client.
    return !m_didFinish;
}

void RealtimeTranscriptionClient::appendAudio(const QString& base64) {
    if (m_didFinish)
        return;
    if (send({{QStringLiteral("type"), QStringLiteral("input_audio_buffer.append")},
              {QStringLiteral("audio"), base64}}))
        m_hasAudioSent = true;
}

bool RealtimeTranscriptionClient::commit() {
    if (m_didFinish || !m_hasAudioSent)
        return false;
    return send({{QStringLiteral("type"), QStringLiteral("input_audio_buffer.commit")}});
}

QString RealtimeTranscriptionClient::joined() const {
    QStringList parts;
    // Items appear in the order they were first seen, whatever order they complete in.
    for (const QString& id : m_itemOrder) {
        const auto it = m_itemText.constFind(id);
        if (it != m_itemText.constEnd())
            parts << *it;
    }
    return parts.join(QLatin1Char(' '));
}

// A delta extends the item's text, a completed text replaces it. Deltas "Hel" and "lo" give
// "Hello"; a completed "Hello." then takes its place, and a delta "Bye" for a second item makes
// the event text "Hello. Bye".
void RealtimeTranscriptionClient::update(const QString& item, const QString& text, bool append) {
    if (!m_itemText.contains(item))
        m_itemOrder.append(item);
    QString& current = m_itemText[item];
    current = append ? current + text : text;
    emit transcriptionEvent({append ? RealtimeTranscriptionEvent::Kind::transcript
                                    : RealtimeTranscriptionEvent::Kind::completed,
                             joined()});
}

void RealtimeTranscriptionClient::handleMessage(const QString& text) {
    if (m_didFinish)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    const QJsonValue type = object.value(QStringLiteral("type"));
    if (!type.isString())
        return;
    // A field of the wrong type counts as absent.
    const auto string = [](const QJsonObject& from, const char* key, const QString& fallback) {
        const QJsonValue value = from.value(QLatin1String(key));
        return value.isString() ? value.toString() : fallback;
    };
    const QString kind = type.toString();
    if (kind == QLatin1String("conversation.item.input_audio_transcription.delta")) {
        // Events without an item_id share the one item named "default".
        update(string(object, "item_id", QStringLiteral("default")),
               string(object, "delta", QString()), true);
    } else if (kind == QLatin1String("conversation.item.input_audio_transcription.completed")) {
        update(string(object, "item_id", QStringLiteral("default")),
               string(object, "transcript", QString()), false);
    } else if (kind == QLatin1String("input_audio_buffer.committed")) {
        emit transcriptionEvent({RealtimeTranscriptionEvent::Kind::committed, {}});
    } else if (kind == QLatin1String("error")) {
        const QJsonObject error = object.value(QStringLiteral("error")).toObject();
        finish(QStringLiteral("error event: ") + string(error, "code", QString()) +
               QLatin1Char(' ') +
               string(error, "message", QStringLiteral("unknown realtime error")));
    }
}

void RealtimeTranscriptionClient::finish(const std::optional<QString>& error) {
    if (m_didFinish)
        return;
    // Set before anything is emitted: a slot that calls close() on the failed event comes back
    // here and returns at once.
    m_didFinish = true;
    if (error) {
        qCCritical(lcRealtimeSTT).noquote() << LogRedaction::text(*error);
        emit transcriptionEvent({RealtimeTranscriptionEvent::Kind::failed, *error});
    }
    m_queued.clear();
    if (m_socket) {
        // Disconnected before closing so the socket's own signal does not return here, and deleted
        // later because finish() may be running inside one of its signals.
        m_socket->disconnect(this);
        m_socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    emit ended();
}
