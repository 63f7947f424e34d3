#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// The one error of every backend call. Each case carries its own fields and
// one user-facing message (errorDescription); callers catch it by type and
// switch on kind().
class APIError : public std::exception {
public:
    enum class Case {
        server,
        decoding,
        transport,
        rateLimited,
        emailCodeInvalid,
        unauthorized,
        missingAuthHeader,
        invalidURL,
        payloadTooLarge,
        emailInvalid,
        emailMagicLinkInvalidToken,
        emailMagicLinkExpired,
        emailMagicLinkAlreadyUsed,
        emailCodeInvalidated
    };

    // A failed status that no other case covers; `body` is the answer as
    // text, absent when it is not UTF-8.
    static APIError server(qint64 status, std::optional<QString> body);
    static APIError decoding(QString underlying);
    static APIError transport(QString underlying);
    static APIError rateLimited(std::optional<qint64> resetTimestamp = std::nullopt);
    static APIError emailCodeInvalid(qint64 attemptsLeft);
    static APIError unauthorized();
    static APIError missingAuthHeader();
    static APIError invalidURL();
    static APIError payloadTooLarge();
    static APIError emailInvalid();
    static APIError emailMagicLinkInvalidToken();
    static APIError emailMagicLinkExpired();
    static APIError emailMagicLinkAlreadyUsed();
    static APIError emailCodeInvalidated();

    Case kind() const { return m_kind; }
    qint64 status() const { return m_status; }                       // server
    std::optional<QString> body() const { return m_body; }           // server
    QString underlying() const { return m_underlying; }              // decoding, transport
    std::optional<qint64> resetTimestamp() const { return m_reset; } // rateLimited
    qint64 attemptsLeft() const { return m_attemptsLeft; }           // emailCodeInvalid

    // The message shown to the user; fixed English text, never empty.
    QString errorDescription() const;
    // The error as a value for logs: its case and fields, never the
    // user-facing text. A server body is told by the error code it names and
    // its length only (LogRedaction::failedBodySummary), never by its text.
    QString debugDescription() const;

    // Whether `error` is the backend refusing the input itself: a 400 from
    // the server, whatever its body says.
    static bool rejectsInput(const std::exception& error);

    const char* what() const noexcept override { return m_what.constData(); }

private:
    explicit APIError(Case kind);
    // Fixes the text of what() once the fields are set.
    APIError& described();

    Case m_kind;
    qint64 m_status = 0;
    std::optional<QString> m_body;
    QString m_underlying;
    std::optional<qint64> m_reset;
    qint64 m_attemptsLeft = 0;
    QByteArray m_what;
};

QString toString(APIError::Case kind);
