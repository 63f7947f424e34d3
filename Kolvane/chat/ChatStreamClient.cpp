/*
 * Turns a user's input into the message parts of a chat turn and posts the turn's conversation to
 * the backend. A turn first loads the session, then builds the address and the headers, encodes
 * the body and last hands the network reply to the event stream. A missing session, a store that
 * cannot be read or a body that cannot be encoded does not throw: the caller still gets a stream,
 * already ended with the matching error, and nothing is posted.
 */
#include "chat/ChatStreamClient.h"

#include "chat/ChatEventStream.h"
#include "net/APIClient.h"
#include "net/JsonWriter.h"
#include "net/KeychainStore.h"
#include "platform/FileSystemError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

ChatTurnMessage ChatStreamClient::userParts(const QString& messageId, const QString& text,
                                            const QList<ChatTurnMessage::File>& files,
                                            const std::optional<ReplyToData>& replyTo) {
    ChatTurnMessage message{messageId, QStringLiteral("user"), {}};
    for (const ChatTurnMessage::File& file : files) {
        QMap<QString, JSONValue> part{
            {QStringLiteral("type"), JSONValue::fromString(QStringLiteral("file"))},
            {QStringLiteral("mediaType"), JSONValue::fromString(file.mediaType)},
            {QStringLiteral("url"), JSONValue::fromString(file.url)},
        };
        // Without a name the key is left out altogether; it is not sent as null.
        if (file.filename)
            part.insert(QStringLiteral("filename"), JSONValue::fromString(*file.filename));
        message.parts.append(JSONValue::fromObject(part));
    }
    if (!text.isEmpty()) {
        message.parts.append(JSONValue::fromObject({
            {QStringLiteral("type"), JSONValue::fromString(QStringLiteral("text"))},
            {QStringLiteral("text"), JSONValue::fromString(text)},
        }));
    }
    if (replyTo) {
        // The parts are generic JSON values, so the reply is written as JSON and read back as one.
        message.parts.append(JSONValue::fromObject({
            {QStringLiteral("type"), JSONValue::fromString(QStringLiteral("data-replyTo"))},
            {QStringLiteral("data"), JsonReader(replyTo->toJson()).read<JSONValue>()},
        }));
    }
    return message;
}

ChatStreamClient::ChatStreamClient(QUrl baseURL, QNetworkAccessManager* network,
                                   KeychainStore* keychain, QObject* parent)
    : QObject(parent)
    , m_baseURL(std::move(baseURL))
    , m_network(network)
    , m_keychain(keychain) {}

std::unique_ptr<ChatEventStream> ChatStreamClient::eventStream(QList<ChatTurnMessage> messages,
                                                               std::optional<QString> date) {
    std::unique_ptr<ChatEventStream> stream(new ChatEventStream());

    std::optional<SessionPayload> session;
    try {
        session = m_keychain->load();
    } catch (const FileSystemError& error) {
        // A store that fails to load counts as a transport failure, while a load that finds no
        // session counts as unauthorized, so the two can be told apart.
        stream->endWith(ChatStreamError::transport(error.description()));
        return stream;
    }
    if (!session) {
        stream->endWith(ChatStreamError::unauthorized());
        return stream;
    }

    QUrl url = m_baseURL;
    // The path is taken in its encoded form and set again in tolerant mode, so an escape such as
    // "%20" is not encoded twice. Trailing slashes go first: a base path of "/v1/" gives
    // "/v1/api/chat", and "/" gives "/api/chat".
    QString path = m_baseURL.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/chat"), QUrl::TolerantMode);
    url.setQuery(QString());
    url.setFragment(QString());

    QNetworkRequest request(url);
    // An idle limit: every arriving byte starts it again.
    request.setTransferTimeout(static_cast<int>(m_idleTimeout.count()));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Authorization", "Bearer " + session->token.toUtf8());
    request.setRawHeader("Origin", m_baseURL.toString(QUrl::FullyEncoded).toUtf8());
    // The token goes to the backend's own origin only: a redirect elsewhere is
    // not followed, and its 3xx answer fails the turn.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);

    QByteArray body;
    try {
        // The messages and the date are moved into the body here and must not be used after this
        // line.
        body = JsonWriter::encode(ChatTurnBody{std::move(messages), std::move(date)}.toJson());
    } catch (const EncodingError& error) {
        stream->endWith(ChatStreamError::decoding(error.description()));
        return stream;
    }

    stream->start(m_network->post(request, body));
    return stream;
}
