#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// Why a chat turn failed: thrown by the chat event stream and kept per day by
// the chat store. The chat screens pick their own words for each case; the
// description is for logs.
class ChatStreamError : public std::exception {
public:
    enum class Case {
        transport,     // no answer arrived, or reading the answer failed
        server,        // a status outside 200-299 other than 401
        decoding,      // the turn's body could not be encoded
        protocolError, // the backend reported a failure inside the stream
        unauthorized,  // no stored session, or the backend answered 401
        canceled       // the turn was cancelled
    };

    static ChatStreamError transport(QString underlying);
    static ChatStreamError server(qint64 status, std::optional<QString> body);
    static ChatStreamError decoding(QString underlying);
    static ChatStreamError protocolError(QString text);
    static ChatStreamError unauthorized();
    static ChatStreamError canceled();

    Case kind() const { return m_case; }
    // transport and decoding: the underlying error; protocolError: the stream's text.
    const QString& underlying() const { return m_text; }
    const QString& text() const { return m_text; }
    qint64 status() const { return m_status; }                    // server
    const std::optional<QString>& body() const { return m_body; } // server

    // e.g. "server(500): Internal error", "unauthorized"
    QString description() const;
    const char* what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const ChatStreamError& lhs, const ChatStreamError& rhs) {
        return lhs.m_case == rhs.m_case && lhs.m_text == rhs.m_text &&
               lhs.m_status == rhs.m_status && lhs.m_body == rhs.m_body;
    }

private:
    ChatStreamError(Case kind, QString text, qint64 status, std::optional<QString> body);

    Case m_case;
    QString m_text;
    qint64 m_status = 0;
    std::optional<QString> m_body;
    QByteArray m_what;
};
