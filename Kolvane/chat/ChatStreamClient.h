#pragma once

#include "chat/ChatEventStream.h"
#include "chat/ChatTurnMessage.h"
#include "chat/ReplyToData.h"
#include "chat/SSEDecoder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class KeychainStore;
class QNetworkAccessManager;

// The transport of a chat turn: posts the conversation to "/api/chat" and
// reads the answer, a server-sent-event stream, into UIStreamEvents. Keeps no
// state between turns; each turn's state lives in its ChatEventStream.
class ChatStreamClient : public QObject {
    Q_OBJECT
public:
    ChatStreamClient(QUrl baseURL, QNetworkAccessManager* network, KeychainStore* keychain,
                     QObject* parent = nullptr);

    QUrl baseURL() const { return m_baseURL; }

    // Starts the turn at once and returns its stream of events. The stream
    // ends normally at "[DONE]" or at the end of an answer whose message had
    // its "finish" frame (or that never started one), or with a
    // ChatStreamError (a started message cut off before either is a
    // transport failure); dropping it or cancelling it aborts the request.
    std::unique_ptr<ChatEventStream> eventStream(QList<ChatTurnMessage> messages,
                                                 std::optional<QString> date);

    // The wire form of a user message: the files, then the text when it is
    // not empty, then the reply.
    static ChatTurnMessage userParts(const QString& messageId, const QString& text,
                                     const QList<ChatTurnMessage::File>& files,
                                     const std::optional<ReplyToData>& replyTo);

    // How long the answer may stay without data before the turn fails.
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }

private:
    QUrl m_baseURL;
    QNetworkAccessManager* m_network;
    KeychainStore* m_keychain;
    SSEDecoder m_decoder;
    std::chrono::milliseconds m_idleTimeout{60000};
};
