/*
 * Builds the errors that backend calls raise and turns them into text. Each factory creates an
 * error of one case, stores the fields that belong to it and finishes with described(), which
 * freezes the text for what(). That text joins the case name from toString with the user message
 * from errorDescription. debugDescription works separately, from the case name and the stored
 * fields.
 */
#include "net/APIError.h"

#include "net/LogRedaction.h"

APIError::APIError(Case kind)
    : m_kind(kind) {}

// Fields are set before described() runs, because the text is composed once and later field
// changes would not show in it. The body reaches neither errorDescription nor what(); only
// debugDescription summarises it.
APIError APIError::server(qint64 status, std::optional<QString> body) {
    APIError error(Case::server);
    error.m_status = status;
    error.m_body = std::move(body);
    return error.described();
}

APIError APIError::decoding(QString underlying) {
    APIError error(Case::decoding);
    error.m_underlying = std::move(underlying);
    return error.described();
}

APIError APIError::transport(QString underlying) {
    APIError error(Case::transport);
    error.m_underlying = std::move(underlying);
    return error.described();
}

// A missing reset time stays nullopt rather than becoming 0, so debugDescription can print "nil"
// for it. The user message is the same either way.
APIError APIError::rateLimited(std::optional<qint64> resetTimestamp) {
    APIError error(Case::rateLimited);
    error.m_reset = resetTimestamp;
    return error.described();
}

APIError APIError::emailCodeInvalid(qint64 attemptsLeft) {
    APIError error(Case::emailCodeInvalid);
    error.m_attemptsLeft = attemptsLeft;
    return error.described();
}

// Defines a factory for a case without fields. The one name serves as both function and
// enumerator, so the two must be spelled alike.
#define KOLVANE_PLAIN_CASE(name)                                                                   \
    APIError APIError::name() {                                                                    \
        APIError error(Case::name);                                                                \
        return error.described();                                                                  \
    }

KOLVANE_PLAIN_CASE(unauthorized)
KOLVANE_PLAIN_CASE(missingAuthHeader)
KOLVANE_PLAIN_CASE(invalidURL)
KOLVANE_PLAIN_CASE(payloadTooLarge)
KOLVANE_PLAIN_CASE(emailInvalid)
KOLVANE_PLAIN_CASE(emailMagicLinkInvalidToken)
KOLVANE_PLAIN_CASE(emailMagicLinkExpired)
KOLVANE_PLAIN_CASE(emailMagicLinkAlreadyUsed)
KOLVANE_PLAIN_CASE(emailCodeInvalidated)
#undef KOLVANE_PLAIN_CASE

bool APIError::rejectsInput(const std::exception& error) {
    // The pointer form of dynamic_cast gives null for an unrelated exception type, so such errors
    // yield false instead of throwing. A server error with status 400 yields true; one with 422,
    // or a payloadTooLarge error, yields false.
    const auto* api = dynamic_cast<const APIError*>(&error);
    return api && api->kind() == Case::server && api->status() == 400;
}

QString APIError::errorDescription() const {
    // There is no default branch, which lets compilers warn when a new case has no message.
    switch (m_kind) {
    case Case::server:
        // Status 503 gives "Server error (503)."
        return QStringLiteral("Server error (%1).").arg(m_status);
    case Case::decoding:
        return QStringLiteral("Couldn't read response.");
    case Case::transport:
        return QStringLiteral("Couldn't reach Kolvane.");
    case Case::rateLimited:
        return QStringLiteral("Too many requests. Try again in a moment.");
    case Case::emailCodeInvalid:
        return QStringLiteral("Wrong code. %1 tries left.").arg(m_attemptsLeft);
    case Case::unauthorized:
        return QStringLiteral("Sign-in expired.");
    case Case::missingAuthHeader:
        return QStringLiteral("Auth header missing.");
    case Case::invalidURL:
        return QStringLiteral("Bad request URL.");
    case Case::payloadTooLarge:
        return QStringLiteral("Recording is too long. Try a shorter clip.");
    case Case::emailInvalid:
        return QStringLiteral("Enter a valid email.");
    // Both cases share a message because the user's next step is the same: request a new email.
    case Case::emailMagicLinkInvalidToken:
    case Case::emailMagicLinkExpired:
        return QStringLiteral("Link or code expired. Request a new one.");
    case Case::emailMagicLinkAlreadyUsed:
        return QStringLiteral("Already signed in.");
    case Case::emailCodeInvalidated:
        return QStringLiteral("Too many wrong codes. Request a new email.");
    }
    // Reached only if m_kind holds a value outside the listed cases; it keeps the message from
    // being empty.
    return QStringLiteral("Couldn't reach Kolvane.");
}

// Gives the enumerator's own spelling, which both what() and debugDescription use as their prefix.
// A new case needs a branch here, or its name comes out empty.
QString toString(APIError::Case kind) {
    switch (kind) {
    case APIError::Case::server:
        return QStringLiteral("server");
    case APIError::Case::decoding:
        return QStringLiteral("decoding");
    case APIError::Case::transport:
        return QStringLiteral("transport");
    case APIError::Case::rateLimited:
        return QStringLiteral("rateLimited");
    case APIError::Case::emailCodeInvalid:
        return QStringLiteral("emailCodeInvalid");
    case APIError::Case::unauthorized:
        return QStringLiteral("unauthorized");
    case APIError::Case::missingAuthHeader:
        return QStringLiteral("missingAuthHeader");
    case APIError::Case::invalidURL:
        return QStringLiteral("invalidURL");
    case APIError::Case::payloadTooLarge:
        return QStringLiteral("payloadTooLarge");
    case APIError::Case::emailInvalid:
        return QStringLiteral("emailInvalid");
    case APIError::Case::emailMagicLinkInvalidToken:
        return QStringLiteral("emailMagicLinkInvalidToken");
    case APIError::Case::emailMagicLinkExpired:
        return QStringLiteral("emailMagicLinkExpired");
    case APIError::Case::emailMagicLinkAlreadyUsed:
        return QStringLiteral("emailMagicLinkAlreadyUsed");
    case APIError::Case::emailCodeInvalidated:
        return QStringLiteral("emailCodeInvalidated");
    }
    return {};
}

// Stores UTF-8 bytes in the object because what() is noexcept and returns a bare pointer into
// them, valid only while this error lives and is unchanged. For server(503, ...) they read
// "APIError.server: Server error (503)." The factories return by value, so the referenced local is
// copied out before it is destroyed.
APIError& APIError::described() {
    m_what = QStringLiteral("APIError.%1: %2").arg(toString(m_kind), errorDescription()).toUtf8();
    return *this;
}

QString APIError::debugDescription() const {
    const QString kind = toString(m_kind);
    switch (m_kind) {
    case Case::server:
        // Only an absent body prints "nil"; an empty but present one goes to the summary below.
        if (!m_body)
            return QStringLiteral("%1(status: %2, body: nil)").arg(kind).arg(m_status);
        return QStringLiteral("%1(status: %2, %3)")
            .arg(kind)
            .arg(m_status)
            .arg(LogRedaction::failedBodySummary(m_body));
    case Case::decoding:
    case Case::transport:
        // The two-argument arg() fills both places in one pass, so a "%1" inside the underlying
        // text is left as it is.
        return QStringLiteral("%1(\"%2\")").arg(kind, m_underlying);
    case Case::rateLimited:
        return QStringLiteral("%1(resetTimestamp: %2)")
            .arg(kind, m_reset ? QString::number(*m_reset) : QStringLiteral("nil"));
    case Case::emailCodeInvalid:
        return QStringLiteral("%1(attemptsLeft: %2)").arg(kind).arg(m_attemptsLeft);
    // Cases without fields are just their name. A new case that carries fields needs its own
    // branch above, or they are silently left out of the logs.
    default:
        return kind;
    }
}
