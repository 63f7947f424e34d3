#include "auth/AuthCoordinator.h"

#include "auth/GuestSessionStore.h"
#include "cache/ImageCache.h"
#include "cache/LocalCache.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/AccountEndpoints.h"
#include "net/AuthEndpoints.h"
#include "net/KeychainStore.h"
#include "platform/AnalyticsService.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "platform/FileSystemError.h"
#include "platform/LogPrivacy.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcAuth, "com.kolvane.app.Auth")

namespace {

// Every sign-in is reported with this method, whichever road it took.
const QString kSignupMethod = QStringLiteral("magic_link");
// A user created this close to now counts as just signed up.
constexpr qint64 kNewUserWindowSeconds = 120;

// The fullest text of an error the sign-in roads meet.
QString detailedDescription(const std::exception& error) {
    if (const auto* api = dynamic_cast<const APIError*>(&error))
        return api->debugDescription();
    if (const auto* auth = dynamic_cast<const AuthError*>(&error))
        return auth->description();
    if (const auto* file = dynamic_cast<const FileSystemError*>(&error))
        return file->description();
    return describe(error);
}

// What the email road throws for a failed request: the failures the code
// screen words itself pass unchanged, the rest become an AuthError.
[[noreturn]] void rethrowForEmailRoad(const APIError& error) {
    switch (error.kind()) {
    case APIError::Case::server:
        throw AuthError::server(error.status(), error.body());
    case APIError::Case::transport:
        throw AuthError::transport();
    case APIError::Case::unauthorized:
        throw AuthError::server(401, std::nullopt);
    case APIError::Case::missingAuthHeader:
        throw AuthError::missingAuthHeader();
    case APIError::Case::rateLimited:
    case APIError::Case::emailCodeInvalid:
    case APIError::Case::emailInvalid:
    case APIError::Case::emailMagicLinkInvalidToken:
    case APIError::Case::emailMagicLinkExpired:
    case APIError::Case::emailMagicLinkAlreadyUsed:
    case APIError::Case::emailCodeInvalidated:
        throw error;
    case APIError::Case::decoding:
    case APIError::Case::invalidURL:
    case APIError::Case::payloadTooLarge:
        break;
    }
    throw AuthError::unknown(detailedDescription(error));
}

QString timeText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

const Clock& clockOr(const Clock* clock) {
    static const SystemClock system;
    return clock ? *clock : system;
}

// An internet date-time, with or without fractional seconds; nothing for any
// other text.
std::optional<QDateTime> parseInternetDate(const QString& text) {
    try {
        return JsonReader(QJsonValue(text)).toDateTime();
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// An address as the backend files it: the same whatever its case or the
// blanks around it.
QString normalizedEmail(const QString& email) {
    return email.trimmed().toLower();
}

} // namespace

const QString AuthCoordinator::askedEmailKey = QStringLiteral("auth.askedEmail.v1");
const QString AuthCoordinator::askedAtKey = QStringLiteral("auth.askedAt.v1");

const char* AuthCoordinator::PasswordSignInFailure::what() const noexcept {
    switch (m_kind) {
    case Case::invalidCredentials:
        return "PasswordSignInFailure.invalidCredentials";
    case Case::transport:
        return "PasswordSignInFailure.transport";
    case Case::other:
        return "PasswordSignInFailure.other";
    }
    return "PasswordSignInFailure";
}

AuthCoordinator::AuthCoordinator(KeychainStore* keychain, APIClient* api, Services services,
                                 QObject* parent)
    : QObject(parent)
    , m_keychain(keychain)
    , m_api(api)
    , m_services(services) {
    if (UserDefaults* defaults = m_services.defaults) {
        m_askedEmail = defaults->stringValue(askedEmailKey);
        m_askedAt = defaults->dateValue(askedAtKey).value_or(QDateTime());
    }
    m_signOutSteps.resetAnalytics = [this] { analytics().reset(); };
    m_signOutSteps.deleteSession = [this] { m_keychain->remove(); };
    m_signOutSteps.wipeLocalCache = [this] {
        // The cache logs what it could not remove; sign-out goes on regardless.
        if (!m_services.cache->wipeAll())
            qCCritical(lcAuth).noquote() << QStringLiteral("signOut cache wipe incomplete");
    };
    m_signOutSteps.clearImageCache = [this] { return clearImages(); };
    m_signOutSteps.clearGuestSession = [this] { return guest().clear(); };
}

AuthCoordinator::~AuthCoordinator() = default;

void AuthCoordinator::setOnSignOut(SignOutHandler handler) {
    m_onSignOut = std::move(handler);
}

void AuthCoordinator::setSignOutSteps(SignOutSteps steps) {
    m_signOutSteps = std::move(steps);
}

void AuthCoordinator::setClearOnboardingState(std::function<void()> clear) {
    m_clearOnboardingState = std::move(clear);
}

AnalyticsService& AuthCoordinator::analytics() const {
    return *m_services.analytics;
}

GuestSessionStore& AuthCoordinator::guest() const {
    return *m_services.guest;
}

QCoro::Task<> AuthCoordinator::clearImages() {
    ImageCache* images = m_services.images;
    if (!co_await images->clear())
        qCCritical(lcAuth).noquote() << QStringLiteral("signOut image cache clear incomplete");
}

std::optional<QString> AuthCoordinator::guestSessionId() const {
    return guest().sessionId();
}

std::optional<QString> AuthCoordinator::askedEmail() const {
    if (!m_askedEmail || m_askedEmail->isEmpty() || !m_askedAt.isValid())
        return std::nullopt;
    // A clock set back a little still counts; an ask from the future does not.
    const qint64 age = m_askedAt.secsTo(clockOr(m_services.clock).now());
    if (age < -5 * 60 || age > askedLinkLifetimeSeconds)
        return std::nullopt;
    return m_askedEmail;
}

void AuthCoordinator::rememberAsked(const QString& email) {
    m_askedEmail = normalizedEmail(email);
    m_askedAt = clockOr(m_services.clock).now();
    if (UserDefaults* defaults = m_services.defaults) {
        // Kept in memory all the same when the file cannot be written.
        if (!defaults->setString(askedEmailKey, *m_askedEmail) ||
            !defaults->setDate(askedAtKey, m_askedAt))
            qCWarning(lcAuth).noquote()
                << QStringLiteral("the asked sign-in link could not be kept for a restart");
    }
}

void AuthCoordinator::forgetAsked() {
    m_askedEmail.reset();
    m_askedAt = QDateTime();
    if (UserDefaults* defaults = m_services.defaults) {
        defaults->remove(askedEmailKey);
        defaults->remove(askedAtKey);
    }
}

// --- State -------------------------------------------------------------------

void AuthCoordinator::setState(AuthState state) {
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void AuthCoordinator::settleFailure(AuthState state) {
    // Another attempt may have signed the user in while this one was under
    // way; its failure must not undo that.
    if (m_state.is(AuthState::Case::authenticating))
        setState(std::move(state));
}

void AuthCoordinator::setUserEmail(std::optional<QString> email) {
    if (email == m_userEmail)
        return;
    m_userEmail = std::move(email);
    emit userEmailChanged();
}

void AuthCoordinator::setUserName(std::optional<QString> name) {
    if (name == m_userName)
        return;
    m_userName = std::move(name);
    emit userNameChanged();
}

// --- Start-up ----------------------------------------------------------------

QCoro::Task<> AuthCoordinator::bootstrap() {
    std::optional<SessionPayload> session;
    try {
        session = m_keychain->load();
    } catch (const std::exception& error) {
        qCCritical(lcAuth).noquote()
            << QStringLiteral("bootstrap keychain read failed: %1").arg(detailedDescription(error));
        setState(AuthState::signedOut(AuthError::keychain()));
        co_return;
    }
    // No file, a file that is not a session, or the guest demo's session
    // (kept for the demo): nobody is signed in.
    if (!session || session->isGuest == true) {
        setState(AuthState::signedOut());
        co_return;
    }
    setUserEmail(session->email);
    setUserName(session->name);
    identifyUser(session->userId, session->email);
    setState(AuthState::signedIn(session->userId));
}

// --- Sign-in -----------------------------------------------------------------

QCoro::Task<AuthCoordinator::SignInAnswer> AuthCoordinator::sendSignIn(EndpointRequest endpoint) {
    const APIClient::Response response = co_await m_api->send(std::move(endpoint));
    const QByteArray token = response.header("set-auth-token");
    if (token.isEmpty())
        throw APIError::missingAuthHeader();
    co_return SignInAnswer{QString::fromUtf8(token), m_api->decode<SignInResponse>(response.body)};
}

void AuthCoordinator::finishSignIn(const SignInAnswer& answer, const QString& road) {
    const std::optional<SignInResponse::User>& user = answer.response.user;
    if (!user || user->id.isEmpty())
        throw AuthError::invalidCredential();
    forgetAsked();

    try {
        m_keychain->save(SessionPayload{answer.token, user->id, user->email, user->name, {}});
    } catch (const std::exception& error) {
        qCCritical(lcAuth).noquote() << QStringLiteral("keychain save (%1) failed: %2")
                                            .arg(road, detailedDescription(error));
        throw AuthError::keychain();
    }

    setUserEmail(user->email);
    setUserName(user->name);
    qCInfo(lcAuth).noquote()
        << QStringLiteral("signed in via %1 (user: %2)").arg(road, LogPrivacy::redacted(user->id));
    reportSignIn(user->id, user->email, user->createdAt);
    setState(AuthState::signedIn(user->id));
    if (m_clearOnboardingState)
        m_clearOnboardingState();
    // The session file now holds the user's session, so this only forgets the
    // guest identifiers. Not awaited: it runs as a task of its own.
    guest().clear();
}

QCoro::Task<> AuthCoordinator::completeEmailSignIn(EndpointRequest endpoint,
                                                   std::optional<QString> askedEmail) {
    SignInAnswer answer;
    try {
        answer = co_await sendSignIn(std::move(endpoint));
    } catch (const APIError& error) {
        rethrowForEmailRoad(error);
    } catch (const std::exception& error) {
        throw AuthError::unknown(detailedDescription(error));
    }
    // A link minted for another account (sent to this app by anyone) must not
    // sign the user into it: nothing is stored, and the user's own link still
    // works afterwards. An answer that names no address cannot show that it
    // is the account asked for, and is refused as well.
    const std::optional<SignInResponse::User>& user = answer.response.user;
    if (askedEmail && user && (!user->email || normalizedEmail(*user->email) != *askedEmail)) {
        qCWarning(lcAuth).noquote()
            << QStringLiteral("magic link refused \u2014 it signs in another account (user: %1) "
                              "than the one asked for")
                   .arg(LogPrivacy::redacted(user->id));
        throw AuthError::otherAccount();
    }
    finishSignIn(answer, QStringLiteral("email"));
}

bool AuthCoordinator::userSessionPresent() const {
    if (m_state.is(AuthState::Case::signedIn))
        return true;
    if (!m_state.is(AuthState::Case::bootstrapping))
        return false;
    // Before start-up has looked at the session file, a user session in it
    // still belongs to a signed-in user.
    try {
        const std::optional<SessionPayload> session = m_keychain->load();
        return session && session->isGuest != true;
    } catch (const std::exception&) {
        return false;
    }
}

QCoro::Task<> AuthCoordinator::sendMagicLink(QString email) {
    co_await m_api->send(Endpoints::nativeSendMagicLink(email));
    rememberAsked(email);
}

QCoro::Task<> AuthCoordinator::verifyMagicLink(QString token) {
    if (m_state.is(AuthState::Case::authenticating)) {
        qCInfo(lcAuth).noquote() << QStringLiteral(
            "verifyMagicLink ignored \u2014 Apple flow already in-flight");
        co_return;
    }
    // Any program can open a link: one that arrives while a user is signed in
    // must not switch the account behind the user's back.
    if (userSessionPresent()) {
        qCWarning(lcAuth).noquote()
            << QStringLiteral("verifyMagicLink ignored \u2014 a user is signed in");
        co_return;
    }
    // Nor may it sign a signed-out app into an account the user did not ask
    // to sign in to: only a link this app asked for lately is verified. The
    // refusal shows on the sign-in screen, since a link that does nothing at
    // all looks broken.
    const std::optional<QString> asked = askedEmail();
    if (!asked) {
        qCWarning(lcAuth).noquote() << QStringLiteral(
            "verifyMagicLink refused \u2014 no sign-in link was asked for lately");
        setState(AuthState::signedOut(AuthError::linkNotAsked()));
        co_return;
    }
    setState(AuthState::authenticating());
    try {
        co_await completeEmailSignIn(Endpoints::nativeVerifyMagicLink(token, guestSessionId()),
                                     asked);
    } catch (const AuthError& error) {
        qCCritical(lcAuth).noquote()
            << QStringLiteral("magic-link verify failed: %1").arg(error.description());
        settleFailure(AuthState::signedOut(error));
    } catch (const std::exception& error) {
        const QString description = detailedDescription(error);
        qCCritical(lcAuth).noquote()
            << QStringLiteral("magic-link verify failed (unknown): %1").arg(description);
        settleFailure(AuthState::signedOut(AuthError::unknown(description)));
    }
}

QCoro::Task<> AuthCoordinator::verifyCode(QString email, QString code) {
    setState(AuthState::authenticating());
    try {
        co_await completeEmailSignIn(Endpoints::nativeVerifyCode(email, code, guestSessionId()));
    } catch (...) {
        // The screen shows the failure; the state carries none.
        settleFailure(AuthState::signedOut());
        throw;
    }
}

QCoro::Task<AuthCoordinator::SignInAnswer>
AuthCoordinator::performPasswordSignIn(QString email, QString password) {
    try {
        co_return co_await sendSignIn(Endpoints::signInWithEmail(email, password));
    } catch (const APIError& error) {
        switch (error.kind()) {
        case APIError::Case::transport:
            throw PasswordSignInFailure(PasswordSignInFailure::Case::transport);
        case APIError::Case::unauthorized:
            throw PasswordSignInFailure(PasswordSignInFailure::Case::invalidCredentials);
        default:
            throw PasswordSignInFailure(PasswordSignInFailure::Case::other);
        }
    } catch (const std::exception&) {
        throw PasswordSignInFailure(PasswordSignInFailure::Case::other);
    }
}

QCoro::Task<> AuthCoordinator::signInWithPassword(QString email, QString password) {
    setState(AuthState::authenticating());
    try {
        const SignInAnswer answer = co_await performPasswordSignIn(email, password);
        finishSignIn(answer, QStringLiteral("password"));
    } catch (const PasswordSignInFailure&) {
        settleFailure(AuthState::signedOut());
        throw;
    } catch (const AuthError& error) {
        settleFailure(AuthState::signedOut(error));
        throw PasswordSignInFailure(PasswordSignInFailure::Case::other);
    } catch (const std::exception& error) {
        settleFailure(AuthState::signedOut(AuthError::unknown(detailedDescription(error))));
        throw PasswordSignInFailure(PasswordSignInFailure::Case::other);
    }
}

// --- Name --------------------------------------------------------------------

QCoro::Task<> AuthCoordinator::updateName(QString name) {
    const QString trimmed = name.trimmed();
    co_await m_api->request(Endpoints::updateUser(trimmed));

    // The server already holds the new name; only the local copy is missing.
    std::optional<SessionPayload> session;
    try {
        session = m_keychain->load();
    } catch (const std::exception&) {
        throw AuthError::keychain();
    }
    if (!session)
        throw AuthError::keychain();
    session->name = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    try {
        m_keychain->save(*session);
    } catch (const std::exception& error) {
        qCCritical(lcAuth).noquote() << QStringLiteral("updateName keychain save failed: %1")
                                            .arg(detailedDescription(error));
        throw AuthError::keychain();
    }
    setUserName(session->name);
}

// --- Sign-out ----------------------------------------------------------------

void AuthCoordinator::destroySessionContent() {
    // The file could not be removed, yet the next launch must not find a
    // session in it: empty it where it stands.
    QString path;
    try {
        path = m_keychain->sessionFileURL().toLocalFile();
    } catch (const std::exception& error) {
        qCCritical(lcAuth).noquote() << QStringLiteral("signOut session overwrite failed: %1")
                                            .arg(detailedDescription(error));
        return;
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            qCCritical(lcAuth).noquote() << QStringLiteral("signOut session overwrite failed: %1")
                                                .arg(FileSystemError::errnoText(errno));
        return;
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!synced)
        qCCritical(lcAuth).noquote() << QStringLiteral("signOut session overwrite failed: %1")
                                            .arg(FileSystemError::errnoText(syncError));
    else
        qCInfo(lcAuth).noquote() << QStringLiteral("signOut emptied the session file instead");
}

QCoro::Task<> AuthCoordinator::signOut() {
    forgetAsked();
    // Copies: a step replaced while sign-out runs does not change this run.
    const SignOutHandler handler = m_onSignOut;
    const SignOutSteps steps = m_signOutSteps;
    const auto failed = [](const char* step, const std::exception& error) {
        qCCritical(lcAuth).noquote() << QStringLiteral("signOut %1 failed: %2")
                                            .arg(QLatin1String(step), detailedDescription(error));
    };

    if (handler) {
        try {
            co_await handler();
        } catch (const std::exception& error) {
            failed("handler", error);
        }
    }
    try {
        steps.resetAnalytics();
    } catch (const std::exception& error) {
        failed("analytics reset", error);
    }
    try {
        steps.deleteSession();
    } catch (const std::exception& error) {
        qCCritical(lcAuth).noquote()
            << QStringLiteral("signOut keychain delete failed: %1").arg(detailedDescription(error));
        destroySessionContent();
    }
    setUserEmail(std::nullopt);
    setUserName(std::nullopt);
    try {
        steps.wipeLocalCache();
    } catch (const std::exception& error) {
        failed("cache wipe", error);
    }
    try {
        co_await steps.clearImageCache();
    } catch (const std::exception& error) {
        failed("image cache clear", error);
    }
    try {
        co_await steps.clearGuestSession();
    } catch (const std::exception& error) {
        failed("guest session clear", error);
    }
    setState(AuthState::signedOut());
}

QCoro::Task<> AuthCoordinator::handleDayStateUnauthorized() {
    if (!m_state.is(AuthState::Case::signedIn))
        co_return;
    qCCritical(lcAuth).noquote() << QStringLiteral(
        "day-state 401 on optimistic session \u2014 signing out");
    co_await signOut();
}

// --- Analytics ---------------------------------------------------------------

void AuthCoordinator::identifyUser(const QString& userId, const std::optional<QString>& email) {
    std::optional<QJsonObject> set;
    if (email)
        set = QJsonObject{{QStringLiteral("email"), *email}};
    analytics().identify(
        userId, set,
        QJsonObject{{QStringLiteral("first_seen_at"), timeText(clockOr(m_services.clock).now())}});
}

void AuthCoordinator::reportSignIn(const QString& userId, const std::optional<QString>& email,
                                   const std::optional<QString>& createdAt) {
    const QDateTime now = clockOr(m_services.clock).now();
    bool isNewUser = false;
    if (createdAt) {
        if (const std::optional<QDateTime> created = parseInternetDate(*createdAt))
            isNewUser = std::abs(created->msecsTo(now)) < kNewUserWindowSeconds * 1000;
    }
    const QString stamp = now.toString(Qt::ISODateWithMs);
    QJsonObject set{{QStringLiteral("signup_method"), kSignupMethod}};
    if (email)
        set.insert(QStringLiteral("email"), *email);
    if (isNewUser)
        set.insert(QStringLiteral("signed_up_at"), stamp);
    analytics().identify(userId, set, QJsonObject{{QStringLiteral("first_seen_at"), stamp}});
    analytics().capture(isNewUser ? QStringLiteral("user_signed_up")
                                  : QStringLiteral("user_signed_in"),
                        QJsonObject{{QStringLiteral("signup_method"), kSignupMethod}});
}
