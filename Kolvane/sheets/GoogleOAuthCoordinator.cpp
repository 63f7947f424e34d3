/*
 * Runs one Google sign-in from start to end and boils it down to connected, canceled or failed
 * with a reason code. connect() asks the backend for the consent page, hands that page to the
 * browser session, and passes the callback it gets back to outcomeFromCallback. The steps depend
 * on each other in that order, and the first to fail ends the attempt. The same state value goes
 * to the backend and to the session, which ties the two halves together.
 */
#include "sheets/GoogleOAuthCoordinator.h"

#include "net/APIClient.h"
#include "net/LogRedaction.h"
#include "net/SheetEndpoints.h"
#include "platform/ErrorDescription.h"
#include "platform/WebAuthenticationSession.h"

#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcGoogleOAuth, "com.kolvane.app.GoogleOAuth")

GoogleOAuthCoordinator::GoogleOAuthCoordinator(APIClient* api, WebAuthenticationSession* session)
    : m_api(api)
    , m_session(session) {}

// status=connected gives connected. status=error with reason=oauth_denied counts as canceled,
// since the user said no; other reasons are passed on as they stand, and a missing or empty one
// becomes "unknown". A status that is missing, empty or anything else fails as "unknown_status".
GoogleOAuthCoordinator::Outcome GoogleOAuthCoordinator::outcomeFromCallback(const QUrl& callback) {
    const QUrlQuery query(callback);
    // Takes the first match when a name appears twice, and tells a missing name (nothing) from an
    // empty value.
    const auto first = [&](const QString& name) -> std::optional<QString> {
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (key == name)
                return value;
        }
        return std::nullopt;
    };
    const auto status = first(QStringLiteral("status"));
    if (!status || status->isEmpty())
        return Outcome::failed(QStringLiteral("unknown_status"));
    if (*status == QLatin1String("connected"))
        return Outcome::connected();
    if (*status != QLatin1String("error"))
        return Outcome::failed(QStringLiteral("unknown_status"));
    QString reason = first(QStringLiteral("reason")).value_or(QString());
    if (reason.isEmpty())
        reason = QStringLiteral("unknown");
    if (reason == QLatin1String("oauth_denied"))
        return Outcome::canceled();
    return Outcome::failed(reason);
}

QCoro::Task<GoogleOAuthCoordinator::Outcome> GoogleOAuthCoordinator::connect() {
    // Made for this attempt and carried back by the backend's callback: only
    // that callback ends the attempt (any program can open a "kolvane:" link).
    const QString state = WebAuthenticationSession::newState();
    GoogleConnectPrepareResponse prepared;
    try {
        prepared = co_await m_api->request(Endpoints::googlePrepare(state));
    } catch (const APIError& error) {
        // Kept apart from the other failures, which all become "network_error", so that the caller
        // can tell an expired sign-in from a bad connection.
        if (error.kind() == APIError::Case::unauthorized)
            co_return Outcome::failed(QStringLiteral("unauthorized"));
        qCCritical(lcGoogleOAuth, "prepare failed: %s", qUtf8Printable(describe(error)));
        co_return Outcome::failed(QStringLiteral("network_error"));
    } catch (const std::exception& error) {
        qCCritical(lcGoogleOAuth, "prepare failed: %s", qUtf8Printable(describe(error)));
        co_return Outcome::failed(QStringLiteral("network_error"));
    }
    // Only an https page (or one on this machine) is opened in the browser.
    const std::optional<QUrl> consent = prepared.consentURL();
    if (!consent) {
        qCCritical(lcGoogleOAuth, "invalid prepare url: %s",
                   qUtf8Printable(LogRedaction::text(prepared.url)));
        co_return Outcome::failed(QStringLiteral("invalid_url"));
    }
    // No session ends with the same reason as a browser session that could not start.
    if (!m_session)
        co_return Outcome::failed(QStringLiteral("session_start_failed"));
    const WebAuthenticationSession::Result result =
        co_await m_session->start(*consent, QStringLiteral("kolvane"), state);
    // Only a callback leaves this switch; the other kinds return, so the code below can rely on
    // having one.
    switch (result.kind) {
    case WebAuthenticationSession::Result::Kind::canceled:
        co_return Outcome::canceled();
    case WebAuthenticationSession::Result::Kind::startFailed:
        qCCritical(lcGoogleOAuth, "session.start() returned false");
        co_return Outcome::failed(QStringLiteral("session_start_failed"));
    case WebAuthenticationSession::Result::Kind::busy:
        qCCritical(lcGoogleOAuth, "session failed: another sign-in is pending");
        co_return Outcome::failed(QStringLiteral("session_error"));
    case WebAuthenticationSession::Result::Kind::callback:
        break;
    }
    if (result.url.isEmpty())
        co_return Outcome::failed(QStringLiteral("missing_callback"));
    co_return outcomeFromCallback(result.url);
}
