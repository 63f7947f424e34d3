/*
 * Signs users in and recognises them again by their bearer token. sendMagicLink() stores one
 * login_codes row per address with the hashes of a code and a link; verifyCode() and verifyLink()
 * use that row up, find or create the user and open a session. Password and guest sign-ins skip
 * login_codes but end in the same issueToken(), whose sessions rows authenticate() looks up by
 * hash. Each public method takes the store's lock for its database work, while the private helpers
 * take none and rely on their caller holding it.
 */
#include "AuthService.h"

#include "BackendStore.h"
#include "RouteError.h"
#include "Secrets.h"

#include <QUrl>
#include <QUrlQuery>

namespace localbackend {

namespace {

// Wrong guesses allowed per code; sending a new code starts the count afresh.
constexpr int kCodeAttempts = 5;
constexpr int kSendsPerWindow = 5;
// The window is fixed, not sliding: it starts at the first send and later sends do not extend it.
constexpr qint64 kSendWindowSeconds = 10 * 60;

// A plain check, not a full address grammar: one "@", something on each
// side, a dot in the domain, no white space.
bool looksLikeEmail(const QString& email) {
    if (email.size() > 254 || email.count(u'@') != 1)
        return false;
    const qsizetype at = email.indexOf(u'@');
    const QString domain = email.mid(at + 1);
    if (at == 0 || domain.isEmpty() || !domain.contains(u'.') || domain.startsWith(u'.') ||
        domain.endsWith(u'.'))
        return false;
    for (const QChar c : email) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString normalized(const QString& email) {
    return email.trimmed().toLower();
}

} // namespace

AuthService::AuthService(BackendStore& store, const BackendSettings& settings, Console console)
    : m_store(store)
    , m_settings(settings)
    , m_console(std::move(console)) {}

void AuthService::sendMagicLink(const QString& rawEmail) {
    const QString email = normalized(rawEmail);
    if (!looksLikeEmail(email))
        throw RouteError(400, QStringLiteral("invalid_email"));
    auto guard = m_store.lock();
    const qint64 now = m_store.now().toSecsSinceEpoch();
    // These defaults stand for a first send or a window that has run out: the count restarts and
    // the window begins now.
    qint64 sends = 0;
    qint64 windowStart = now;
    {
        auto row = m_store.prepare("SELECT sends, window_start FROM login_codes WHERE email = ?1");
        row.bind(1, email);
        // With a window started at 1000, a send at 1599 still counts against it; at 1600 the
        // difference is 600, which is no longer below the limit, so a new window opens.
        if (row.next() && now - row.integer(1) < kSendWindowSeconds) {
            sends = row.integer(0);
            windowStart = row.integer(1);
        }
    }
    if (sends >= kSendsPerWindow)
        throw RouteError(429, QStringLiteral("rate_limited"));
    const QString code = Secrets::randomCode(6);
    const QString linkToken = Secrets::randomToken();
    // Replaces the address's earlier row, which relies on email being unique in the table. The
    // previous code and link stop working, even if unexpired, and the attempts are refilled. The
    // send count and window start have to be written back, or each new code would reset the rate
    // limit.
    m_store
        .prepare("INSERT OR REPLACE INTO login_codes(email, code_hash, link_hash, expires_at, "
                 "attempts_left, used, sends, window_start) VALUES(?1, ?2, ?3, ?4, ?5, 0, ?6, ?7)")
        .bind(1, email)
        .bind(2, Secrets::hash(code))
        .bind(3, Secrets::hash(linkToken))
        .bind(4, now + qint64(m_settings.codeMinutes) * 60)
        .bind(5, kCodeAttempts)
        .bind(6, sends + 1)
        .bind(7, windowStart)
        .run();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), linkToken);
    QUrl appLink(QStringLiteral("kolvane://magic-link"));
    appLink.setQuery(query);
    // The three-argument arg() fills all markers in one pass, so a "%1" inside the address or a
    // percent escape in the link is not taken for a marker.
    m_console(QStringLiteral("[sign-in] %1: code %2, link %3")
                  .arg(email, code, appLink.toString(QUrl::FullyEncoded)));
}

// The checks run from used to expired to out of attempts before the code is compared, so only a
// wrong guess at a code that is still open costs an attempt.
AuthService::SignIn AuthService::verifyCode(const QString& rawEmail, const QString& code) {
    const QString email = normalized(rawEmail);
    auto guard = m_store.lock();
    auto row = m_store.prepare(
        "SELECT code_hash, expires_at, attempts_left, used FROM login_codes WHERE email = ?1");
    row.bind(1, email);
    if (!row.next())
        throw RouteError(400, QStringLiteral("invalid_token"));
    const QString codeHash = row.text(0);
    const qint64 expiresAt = row.integer(1);
    const qint64 attemptsLeft = row.integer(2);
    if (row.integer(3) != 0)
        throw RouteError(409, QStringLiteral("already_used"));
    if (expiresAt <= m_store.now().toSecsSinceEpoch())
        throw RouteError(410, QStringLiteral("expired"));
    if (attemptsLeft <= 0)
        throw RouteError(400, QStringLiteral("code_invalidated"));
    // The typed code is trimmed and upper-cased before hashing, so case does not matter to the
    // user, but codes must be generated without lower-case letters to match at all.
    if (!Secrets::equalInConstantTime(Secrets::hash(code.trimmed().toUpper()).toLatin1(),
                                      codeHash.toLatin1())) {
        // The first wrong guess stores 4 and reports 4 left; the fifth stores 0. From then on even
        // the right code gets code_invalidated, until a new one is sent.
        m_store.prepare("UPDATE login_codes SET attempts_left = ?2 WHERE email = ?1")
            .bind(1, email)
            .bind(2, attemptsLeft - 1)
            .run();
        throw RouteError(400, QStringLiteral("invalid_code"), static_cast<int>(attemptsLeft - 1));
    }
    // The row is kept and marked, so a second try gets already_used instead of invalid_token and
    // the send count survives. The link shares the row and is used up with the code.
    m_store.prepare("UPDATE login_codes SET used = 1 WHERE email = ?1").bind(1, email).run();
    SignIn signIn = signInAs(userForEmail(email), m_settings.userSessionDays);
    // Works the send time back from the expiry: sent at 1000 with codeMinutes 10, the row expires
    // at 1600, and 1600 - 600 gives 1000. This holds only while codeMinutes is what it was at
    // sending.
    signIn.askedAt = expiresAt - qint64(m_settings.codeMinutes) * 60;
    return signIn;
}

// The token's hash alone finds the row and with it the address, so the caller need not name one.
// No attempts are counted here, and running out of code attempts does not block the link.
AuthService::SignIn AuthService::verifyLink(const QString& token) {
    auto guard = m_store.lock();
    auto row =
        m_store.prepare("SELECT email, expires_at, used FROM login_codes WHERE link_hash = ?1");
    row.bind(1, Secrets::hash(token));
    if (token.isEmpty() || !row.next())
        throw RouteError(400, QStringLiteral("invalid_token"));
    const QString email = row.text(0);
    const qint64 expiresAt = row.integer(1);
    if (row.integer(2) != 0)
        throw RouteError(409, QStringLiteral("already_used"));
    if (expiresAt <= m_store.now().toSecsSinceEpoch())
        throw RouteError(410, QStringLiteral("expired"));
    // Marks by address, which also uses up the code sent with this link.
    m_store.prepare("UPDATE login_codes SET used = 1 WHERE email = ?1").bind(1, email).run();
    SignIn signIn = signInAs(userForEmail(email), m_settings.userSessionDays);
    signIn.askedAt = expiresAt - qint64(m_settings.codeMinutes) * 60;
    return signIn;
}

AuthService::SignIn AuthService::signInWithPassword(const QString& email, const QString& password) {
    const bool emailMatches = normalized(email) == normalized(m_settings.reviewEmail);
    const bool passwordMatches =
        Secrets::equalInConstantTime(password.toUtf8(), m_settings.reviewPassword.toUtf8());
    // A wrong address and a wrong password get the same answer. An empty configured password turns
    // this way of signing in off, since otherwise an empty input would match it.
    if (!emailMatches || !passwordMatches || m_settings.reviewPassword.isEmpty())
        throw RouteError::unauthorized();
    auto guard = m_store.lock();
    return signInAs(userForEmail(normalized(m_settings.reviewEmail)), m_settings.userSessionDays);
}

// The device id only has to be non-blank; it is not stored, so each call creates a new guest user,
// even for the same device.
QJsonObject AuthService::guestSession(const QString& deviceId) {
    if (deviceId.trimmed().isEmpty())
        throw RouteError::badRequest();
    // A switch in the settings, not a count: while it is set, each otherwise valid request is
    // refused.
    if (m_settings.guestSessionRateLimited)
        throw RouteError(429, QStringLiteral("rate_limited"));
    auto guard = m_store.lock();
    // The id is what a sign-in names to take the demo along: as unguessable
    // as a token, so that nobody can name another device's guest.
    const QString userId = Secrets::randomToken();
    const QDateTime now = m_store.now();
    m_store.prepare("INSERT INTO users(id, created_at, is_guest) VALUES(?1, ?2, 1)")
        .bind(1, userId)
        .bind(2, now.toUTC().toString(Qt::ISODate))
        .run();
    const QDateTime expiresAt = now.addSecs(qint64(m_settings.guestSessionMinutes) * 60);
    const QString token = issueToken(userId, expiresAt.toSecsSinceEpoch());
    return {{QStringLiteral("sessionId"), userId},
            {QStringLiteral("bearerToken"), token},
            {QStringLiteral("expiresAt"), expiresAt.toUTC().toString(Qt::ISODate)}};
}

bool AuthService::guestMayJoin(const QString& guestId, qint64 askedAt) {
    if (guestId.isEmpty() || askedAt <= 0)
        return false;
    auto guard = m_store.lock();
    // The is_guest condition keeps the id of an ordinary account from being named as a guest.
    auto guest = m_store.prepare("SELECT created_at FROM users WHERE id = ?1 AND is_guest = 1");
    guest.bind(1, guestId);
    if (!guest.next())
        return false;
    // created_at was written in UTC with a "Z" suffix, so it parses back as the same instant
    // whatever the local time zone.
    const QDateTime minted = QDateTime::fromString(guest.text(0), Qt::ISODate);
    // A guest created at 1000 may join a sign-in asked for at 1000 or later; one asked for at 999
    // is refused.
    if (!minted.isValid() || minted.toSecsSinceEpoch() > askedAt)
        return false;
    // Existing is not enough: the guest also needs a session that has not expired by now.
    auto live = m_store.prepare("SELECT 1 FROM sessions WHERE user_id = ?1 AND expires_at > ?2");
    live.bind(1, guestId).bind(2, m_store.now().toSecsSinceEpoch());
    return live.next();
}

std::optional<AuthService::Caller> AuthService::authenticate(const QString& authorization) {
    static const QString prefix = QStringLiteral("Bearer ");
    if (!authorization.startsWith(prefix))
        return std::nullopt;
    const QString token = authorization.mid(prefix.size()).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    auto guard = m_store.lock();
    const QString digest = Secrets::hash(token);
    // The join means that a session whose user row is gone finds nothing and the caller counts as
    // unknown.
    auto row = m_store.prepare("SELECT s.user_id, s.expires_at, u.is_guest FROM sessions s "
                               "JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?1");
    row.bind(1, digest);
    if (!row.next())
        return std::nullopt;
    // A session is over in the very second it expires. Its row is removed when the token is next
    // presented, so expired rows can stay until then.
    if (row.integer(1) <= m_store.now().toSecsSinceEpoch()) {
        m_store.prepare("DELETE FROM sessions WHERE token_hash = ?1").bind(1, digest).run();
        return std::nullopt;
    }
    return Caller{row.text(0), row.integer(2) != 0};
}

void AuthService::updateName(const QString& userId, const QString& name) {
    auto guard = m_store.lock();
    m_store.prepare("UPDATE users SET name = ?2 WHERE id = ?1")
        .bind(1, userId)
        .bind(2, name.trimmed())
        .run();
}

// Runs as one transaction: a failure in any step undoes the earlier ones and reaches the caller,
// so no half-deleted account is left.
void AuthService::deleteAccount(const QString& userId) {
    auto guard = m_store.lock();
    m_store.exec("BEGIN");
    try {
        // Messages are found through their threads, so they have to go before the threads do.
        m_store
            .prepare("DELETE FROM messages WHERE thread_id IN "
                     "(SELECT id FROM threads WHERE user_id = ?1)")
            .bind(1, userId)
            .run();
        // Needs the users row for the address, so it must run before that row is deleted. Where
        // the address is NULL the comparison matches nothing.
        m_store
            .prepare("DELETE FROM login_codes WHERE email = "
                     "(SELECT email FROM users WHERE id = ?1)")
            .bind(1, userId)
            .run();
        for (const char* sql :
             {"DELETE FROM threads WHERE user_id = ?1",
              "DELETE FROM meal_entries WHERE user_id = ?1",
              "DELETE FROM meal_plans WHERE user_id = ?1",
              "DELETE FROM macro_targets WHERE user_id = ?1",
              "DELETE FROM day_types WHERE user_id = ?1", "DELETE FROM images WHERE user_id = ?1",
              "DELETE FROM demo_users WHERE user_id = ?1",
              "DELETE FROM skipped_slots WHERE user_id = ?1",
              "DELETE FROM settled_days WHERE user_id = ?1",
              "DELETE FROM training_logs WHERE user_id = ?1",
              "DELETE FROM weights WHERE user_id = ?1",
              "DELETE FROM weight_requests WHERE user_id = ?1",
              "DELETE FROM sessions WHERE user_id = ?1",
              "DELETE FROM day_structure_slots WHERE user_id = ?1",
              "DELETE FROM day_structure_overrides WHERE user_id = ?1",
              "DELETE FROM day_structure_seeded WHERE user_id = ?1",
              "DELETE FROM users WHERE id = ?1"})
            m_store.prepare(sql).bind(1, userId).run();
        m_store.exec("COMMIT");
    } catch (...) {
        m_store.exec("ROLLBACK");
        throw;
    }
}

// Leaves askedAt at 0; the link and code sign-ins fill it in afterwards.
AuthService::SignIn AuthService::signInAs(const QString& userId, int validDays) {
    const qint64 expiresAt = m_store.now().addDays(validDays).toSecsSinceEpoch();
    return {issueToken(userId, expiresAt), {{QStringLiteral("user"), userJson(userId)}}};
}

// Finds the user or creates one, so a first sign-in is also the registration. Expects a normalized
// address, and the caller's lock keeps two sign-ins from both inserting it.
QString AuthService::userForEmail(const QString& email) {
    auto row = m_store.prepare("SELECT id FROM users WHERE email = ?1");
    row.bind(1, email);
    if (row.next())
        return row.text(0);
    const QString userId = BackendStore::newId();
    m_store.prepare("INSERT INTO users(id, email, created_at) VALUES(?1, ?2, ?3)")
        .bind(1, userId)
        .bind(2, email)
        .bind(3, m_store.now().toUTC().toString(Qt::ISODate))
        .run();
    return userId;
}

QJsonObject AuthService::userJson(const QString& userId) {
    auto row = m_store.prepare("SELECT email, name, created_at FROM users WHERE id = ?1");
    row.bind(1, userId);
    QJsonObject user{{QStringLiteral("id"), userId}};
    if (row.next()) {
        // Email and name are left out when unset, so readers must expect the keys to be missing.
        if (const auto email = row.optionalText(0))
            user.insert(QStringLiteral("email"), *email);
        if (const auto name = row.optionalText(1))
            user.insert(QStringLiteral("name"), *name);
        user.insert(QStringLiteral("createdAt"), row.text(2));
    }
    return user;
}

// Adds a session beside the user's existing ones, so signing in on one device does not sign out
// another. The returned token cannot be recovered from the stored hash, so the caller must pass it
// on.
QString AuthService::issueToken(const QString& userId, qint64 expiresAt) {
    const QString token = Secrets::randomToken();
    m_store.prepare("INSERT INTO sessions(token_hash, user_id, expires_at) VALUES(?1, ?2, ?3)")
        .bind(1, Secrets::hash(token))
        .bind(2, userId)
        .bind(3, expiresAt)
        .run();
    return token;
}

} // namespace localbackend
