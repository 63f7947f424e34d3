#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// Why a sign-in or start-up failed. It carries no words for the user: the
// sign-in screens choose those from the case.
class AuthError : public std::exception {
public:
    enum class Case {
        server,            // a non-2xx answer without a more specific meaning (401 included)
        unknown,           // anything else, with a description for the log
        canceled,          // produced by no operation; the screens know it
        invalidCredential, // the answer named no user
        transport,         // the request did not reach the backend
        missingAuthHeader, // the answer lacked its session token header
        keychain,          // the session file could not be read or written
        otherAccount,      // a sign-in link for another account than the one asked for
        linkNotAsked       // a sign-in link while no link asked for lately awaits one
    };

    static AuthError server(qint64 status, std::optional<QString> body);
    static AuthError unknown(QString description);
    static AuthError canceled();
    static AuthError invalidCredential();
    static AuthError transport();
    static AuthError missingAuthHeader();
    static AuthError keychain();
    static AuthError otherAccount();
    static AuthError linkNotAsked();

    Case kind() const { return m_kind; }
    qint64 status() const { return m_status; }                    // server
    const std::optional<QString>& body() const { return m_body; } // server
    const QString& underlying() const { return m_text; }          // unknown

    // The error as a value, for logs and for telling two errors apart:
    // "server(status: 401, body: nil)", "unknown(\"...\")", "transport".
    QString description() const;

    const char* what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const AuthError& a, const AuthError& b) {
        return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_body == b.m_body &&
               a.m_text == b.m_text;
    }

private:
    explicit AuthError(Case kind);
    AuthError& described();

    Case m_kind;
    qint64 m_status = 0;
    std::optional<QString> m_body;
    QString m_text;
    QByteArray m_what;
};

QString toString(AuthError::Case kind);
