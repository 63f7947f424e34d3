/*
 * Keeps one guest session in two places: the token in the keychain store, the id and expiry in the
 * user defaults with copies in members. ensureSession() reuses the session only when both sides
 * agree that it is usable, and otherwise goes on to mint(), which replaces both. clear() empties
 * both again but leaves the device id, which each mint sends along.
 */
#include "auth/GuestSessionStore.h"

#include "net/APIClient.h"
#include "net/AuthEndpoints.h"
#include "net/KeychainStore.h"
#include "platform/Clock.h"
#include "platform/LogPrivacy.h"
#include "platform/UserDefaults.h"

#include <QLoggingCategory>
#include <QUuid>

Q_LOGGING_CATEGORY(lcGuestSession, "com.kolvane.app.GuestSession")

namespace {

// A stored session is reused only while it has more than this left.
constexpr qint64 kReuseMarginMs = 30 * 1000;

} // namespace

GuestSessionStore::GuestSessionStore(APIClient* api, KeychainStore* keychain,
                                     UserDefaults* defaults, const Clock* clock, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_keychain(keychain)
    , m_defaults(defaults)
    , m_clock(clock) {
    // An empty stored id counts as none, so it is replaced and the new one is saved at once for
    // the next start.
    const std::optional<QString> stored = m_defaults->stringValue(deviceIdKey);
    if (stored && !stored->isEmpty()) {
        m_deviceId = *stored;
    } else {
        m_deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        m_defaults->setString(deviceIdKey, m_deviceId);
    }
    m_sessionId = m_defaults->stringValue(sessionIdKey);
    m_expiresAt = m_defaults->dateValue(expiresAtKey);
}

void GuestSessionStore::setSessionId(std::optional<QString> sessionId) {
    if (sessionId == m_sessionId)
        return;
    m_sessionId = std::move(sessionId);
}

void GuestSessionStore::setExpiresAt(std::optional<QDateTime> expiresAt) {
    if (expiresAt == m_expiresAt)
        return;
    m_expiresAt = std::move(expiresAt);
}

QCoro::Task<> GuestSessionStore::ensureSession(QString locale) {
    static const SystemClock systemClock;
    // The cast gives both branches the type const Clock&, so the chosen clock is used by reference
    // and not copied.
    const QDateTime now = (m_clock ? *m_clock : static_cast<const Clock&>(systemClock)).now();
    // The margin is strict: with exactly 30000 ms left a new session is minted, with 30001 ms the
    // old one may stay. An expiry in the past gives a negative number and fails too.
    if (m_expiresAt && now.msecsTo(*m_expiresAt) > kReuseMarginMs) {
        std::optional<SessionPayload> session;
        try {
            session = m_keychain->load();
        } catch (const std::exception&) {
            // Unreadable: treated as no session, so a new one is minted.
        }
        // The expiry alone is not enough, as the store may by now hold a user's session or
        // nothing. Only a guest session with a token is reused.
        if (session && session->isGuest == true && !session->token.isEmpty()) {
            qCInfo(lcGuestSession).noquote()
                << QStringLiteral("reusing existing guest session expires=%1")
                       .arg(m_expiresAt ? m_expiresAt->toString(Qt::ISODate)
                                        : QStringLiteral("\u2014"));
            co_return;
        }
    }
    co_await mint(std::move(locale));
}

QCoro::Task<> GuestSessionStore::mint(QString locale) {
    qCInfo(lcGuestSession).noquote()
        << QStringLiteral("minting guest session locale=%1").arg(locale);
    // Nothing is stored before the answer is there, so a failed request throws with the earlier
    // session's values untouched.
    const GuestSessionResponse response =
        co_await m_api->request(Endpoints::guestSession(m_deviceId, locale));

    m_defaults->setString(sessionIdKey, response.sessionId);
    m_defaults->setDate(expiresAtKey, response.expiresAt);
    setSessionId(response.sessionId);
    setExpiresAt(response.expiresAt);

    // The session id "abc" is saved as "guest:abc", and the closing true is the guest mark that
    // ensureSession() and clear() look for.
    m_keychain->save(SessionPayload{response.bearerToken,
                                    QStringLiteral("guest:") + response.sessionId, std::nullopt,
                                    std::nullopt, true});
    qCInfo(lcGuestSession).noquote() << QStringLiteral("guest session minted sessionId=%1")
                                            .arg(LogPrivacy::maskHash(response.sessionId));
}

QCoro::Task<> GuestSessionStore::clear() {
    // The id and expiry go first, outside the try block, so they are forgotten even when the
    // session file cannot be read.
    m_defaults->remove(sessionIdKey);
    m_defaults->remove(expiresAtKey);
    setSessionId(std::nullopt);
    setExpiresAt(std::nullopt);
    try {
        // Only the demo's own session goes; a user's session stays.
        const std::optional<SessionPayload> session = m_keychain->load();
        if (session && session->isGuest == true)
            m_keychain->remove();
    } catch (const std::exception&) {
        // Left as it is: the next mint or sign-in replaces the file.
    }
    qCInfo(lcGuestSession).noquote() << QStringLiteral("guest session cleared");
    // Nothing is awaited here; this statement is what makes the function a coroutine.
    co_return;
}
