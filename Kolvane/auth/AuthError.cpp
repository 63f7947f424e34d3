/*
 * Builds the error values in one order: a factory picks the case, fills in the fields that case
 * uses and ends with described(), which renders the text that what() returns. description() gives
 * the same text without the type prefix and falls back on toString() for the cases that carry no
 * data. The text is rendered once and kept, so a field changed after described() would not show in
 * what().
 */
#include "auth/AuthError.h"

#include "net/LogRedaction.h"

AuthError::AuthError(Case kind)
    : m_kind(kind) {}

AuthError AuthError::server(qint64 status, std::optional<QString> body) {
    AuthError error(Case::server);
    error.m_status = status;
    error.m_body = std::move(body);
    return error.described();
}

AuthError AuthError::unknown(QString description) {
    AuthError error(Case::unknown);
    error.m_text = std::move(description);
    return error.described();
}

AuthError AuthError::canceled() {
    return AuthError(Case::canceled).described();
}

AuthError AuthError::invalidCredential() {
    return AuthError(Case::invalidCredential).described();
}

AuthError AuthError::transport() {
    return AuthError(Case::transport).described();
}

AuthError AuthError::missingAuthHeader() {
    return AuthError(Case::missingAuthHeader).described();
}

AuthError AuthError::keychain() {
    return AuthError(Case::keychain).described();
}

AuthError AuthError::otherAccount() {
    return AuthError(Case::otherAccount).described();
}

AuthError AuthError::linkNotAsked() {
    return AuthError(Case::linkNotAsked).described();
}

QString AuthError::description() const {
    switch (m_kind) {
    case Case::server:
        // Logged and used as a phase key: the body is told by its error code
        // and length only, never by its text.
        if (!m_body)
            return QStringLiteral("server(status: %1, body: nil)").arg(m_status);
        // The status goes in first: a number can hold no place marker, so the summary fills %2 and
        // its own text is never searched for markers.
        return QStringLiteral("server(status: %1, %2)")
            .arg(m_status)
            .arg(LogRedaction::failedBodySummary(m_body));
    case Case::unknown:
        return QStringLiteral("unknown(\"%1\")").arg(m_text);
    default:
        return toString(m_kind);
    }
}

// Keeps the UTF-8 bytes in a member because what() hands out a bare pointer, which would dangle if
// the bytes were made during that call. A 401 without a body becomes "AuthError.server(status:
// 401, body: nil)".
AuthError& AuthError::described() {
    m_what = (QStringLiteral("AuthError.") + description()).toUtf8();
    return *this;
}

QString toString(AuthError::Case kind) {
    switch (kind) {
    case AuthError::Case::server:
        return QStringLiteral("server");
    case AuthError::Case::unknown:
        return QStringLiteral("unknown");
    case AuthError::Case::canceled:
        return QStringLiteral("canceled");
    case AuthError::Case::invalidCredential:
        return QStringLiteral("invalidCredential");
    case AuthError::Case::transport:
        return QStringLiteral("transport");
    case AuthError::Case::missingAuthHeader:
        return QStringLiteral("missingAuthHeader");
    case AuthError::Case::keychain:
        return QStringLiteral("keychain");
    case AuthError::Case::otherAccount:
        return QStringLiteral("otherAccount");
    case AuthError::Case::linkNotAsked:
        return QStringLiteral("linkNotAsked");
    }
    // Reached only by a value outside the enum. With no default branch above, the compiler can
    // warn when a new case is left out.
    return {};
}
