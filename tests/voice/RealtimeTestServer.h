/*
 * Listens on a free local port and plays the service's side of the WebSocket talk. Incoming text
 * is stored in `received` and then passed to `onMessage`, so a test can script replies. The
 * sending helpers wrap JSON in the service's event shapes and write to `socket`, the latest
 * connection. That pointer is null until a client has connected, so a test has to wait for it
 * before it sends.
 */
#pragma once

// A realtime transcription service on loopback for tests: takes every
// connection, keeps what the client sent, and lets the test answer.

#include "voice/RealtimeSettings.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>

class RealtimeTestServer : public QObject {
public:
    static inline const QString prefix = QStringLiteral("test-prefix-of-24-chars.");

    RealtimeTestServer() {
        server.setSupportedSubprotocols({QStringLiteral("realtime")});
        // Port 0 lets the system pick a free port, so servers in parallel runs don't collide.
        // settings() reads the chosen port back.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QWebSocketServer::newConnection, this, [this] {
            // One signal may find several connections waiting, so the loop drains them. The last
            // one becomes `socket`.
            while (QWebSocket* next = server.nextPendingConnection()) {
                socket = next;
                next->setParent(this);
                // The header is kept raw, with everything the client offered and not just the
                // protocol agreed on.
                protocols =
                    QString::fromLatin1(next->request().rawHeader("Sec-WebSocket-Protocol"));
                connect(next, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                    received << text;
                    // The text is already in `received` when the handler runs. Text that isn't a
                    // JSON object reaches the handler as an empty object.
                    if (onMessage)
                        onMessage(QJsonDocument::fromJson(text.toUtf8()).object());
                });
                connect(next, &QWebSocket::disconnected, this, [this, next] {
                    // The code is only known at disconnection, so tests wait for `closed` before
                    // they read it; until then it stays 0.
                    closeCode = int(next->closeCode());
                    closed = true;
                });
            }
        });
    }

    RealtimeSettings settings() const {
        return {QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())), prefix};
    }

    void send(const QJsonObject& object) {
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(object).toJson()));
    }
    void delta(const QString& item, const QString& text) {
        QJsonObject object{{QStringLiteral("type"),
                            QStringLiteral("conversation.item.input_audio_transcription.delta")},
                           {QStringLiteral("delta"), text}};
        // A null item leaves the key out altogether, whereas an empty but non-null string would
        // still be sent as an id.
        if (!item.isNull())
            object.insert(QStringLiteral("item_id"), item);
        send(object);
    }
    void completed(const QString& item, const QString& text) {
        send({{QStringLiteral("type"),
               QStringLiteral("conversation.item.input_audio_transcription.completed")},
              {QStringLiteral("item_id"), item},
              {QStringLiteral("transcript"), text}});
    }
    void error(const QString& code, const QString& message) {
        send({{QStringLiteral("type"), QStringLiteral("error")},
              {QStringLiteral("error"),
               QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}});
    }
    QStringList types() const {
        QStringList list;
        for (const QString& text : received)
            list << QJsonDocument::fromJson(text.toUtf8())
                        .object()
                        .value(QStringLiteral("type"))
                        .toString();
        return list;
    }

    QWebSocketServer server{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
    // A QPointer turns null when its socket is deleted, so a null check covers both "not yet
    // connected" and "gone".
    QPointer<QWebSocket> socket;
    QString protocols;
    QStringList received;
    std::function<void(const QJsonObject&)> onMessage;
    bool closed = false;
    int closeCode = 0;
};
