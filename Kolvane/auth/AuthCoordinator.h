#pragma once

#include "auth/AuthState.h"
#include "net/SignInResponse.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class AnalyticsService;
class Clock;
class APIClient;
class GuestSessionStore;
class ImageCache;
class KeychainStore;
class LocalCache;
class UserDefaults;
struct EndpointRequest;

// The one object that knows who the user is. It owns the sign-in phase, the
// signed-in user's email and name, and the stored session: it restores the
// session at start-up without asking the server, signs in by magic link, by
// emailed code or by email and password, renames the user, and signs out with
// a full local wipe. Writing the session file is what signs the user in for
// the rest of the app, so it always happens before the state says so.
// GUI thread only.
class AuthCoordinator : public QObject {
    Q_OBJECT

public:
    // How a password sign-in failed, as the review sheet needs it.
    class PasswordSignInFailure : public std::exception {
    public:
        enum class Case {
            invalidCredentials, // the backend refused the email and password (401)
            transport,          // the request did not reach the backend
            other
        };
        explicit PasswordSignInFailure(Case kind)
            : m_kind(kind) {}
        Case kind() const { return m_kind; }
        const char* what() const noexcept override;
        friend bool operator==(const PasswordSignInFailure& a, const PasswordSignInFailure& b) {
            return a.m_kind == b.m_kind;
        }

    private:
        Case m_kind;
    };

    using SignOutHandler = std::function<QCoro::Task<>()>;

    // The steps of sign-out after the app shell's handler, in the order they
    // run. Each is built from the coordinator's collaborators; the app shell
    // and tests may replace them. A step that throws is logged and the
    // sign-out goes on with the next one.
    struct SignOutSteps {
        std::function<void()> resetAnalytics;             // forget the identified user
        std::function<void()> deleteSession;              // remove the session file
        std::function<void()> wipeLocalCache;             // cached days, threads, messages, values
        std::function<QCoro::Task<>()> clearImageCache;   // every cached image file
        std::function<QCoro::Task<>()> clearGuestSession; // the guest identifiers
    };

    // What sign-in and sign-out reach besides the session file and the
    // backend; each must outlive the coordinator.
    struct Services {
        GuestSessionStore* guest = nullptr;
        AnalyticsService* analytics = nullptr;
        LocalCache* cache = nullptr;
        ImageCache* images = nullptr;
        // Where sign-ins read the time; the machine's clock when absent.
        const Clock* clock = nullptr;
        // Where the address a link was asked for is kept until a sign-in, so
        // that the user's own link still works after the app restarted; in
        // memory only when absent.
        UserDefaults* defaults = nullptr;
    };

    // Settings keys of the link asked for: the address (trimmed, lower case)
    // and when it was asked.
    static const QString askedEmailKey;
    static const QString askedAtKey;
    // How long after it was asked for a link is verified.
    static constexpr qint64 askedLinkLifetimeSeconds = 60 * 60;

    AuthCoordinator(KeychainStore* keychain, APIClient* api, Services services,
                    QObject* parent = nullptr);
    ~AuthCoordinator() override;

    const AuthState& state() const { return m_state; }
    const std::optional<QString>& userEmail() const { return m_userEmail; }
    const std::optional<QString>& userName() const { return m_userName; }
    const SignOutHandler& onSignOut() const { return m_onSignOut; }
    // The app shell's handler, awaited first by signOut.
    void setOnSignOut(SignOutHandler handler);

    KeychainStore* keychain() const { return m_keychain; }
    APIClient* api() const { return m_api; }

    const SignOutSteps& signOutSteps() const { return m_signOutSteps; }
    void setSignOutSteps(SignOutSteps steps);
    // Run after every user sign-in, once the state says signed in: forgets the
    // onboarding progress of the device. Nothing until onboarding installs it.
    void setClearOnboardingState(std::function<void()> clear);

    // Restores the stored user session, or settles on signed out. Never throws.
    QCoro::Task<> bootstrap();
    // Asks the backend to email a link and a code. Throws the APIError of the
    // request; the state is not touched.
    QCoro::Task<> sendMagicLink(QString email);
    // Completes a sign-in from an incoming link. Never throws; the outcome is
    // the state. A link that arrives while a user is signed in is ignored; one
    // that arrives when no link was asked for within the last hour (before
    // or after a restart) is refused (linkNotAsked); a link whose answer does
    // not name the account asked for is refused (otherAccount) and nothing is
    // stored.
    QCoro::Task<> verifyMagicLink(QString token);
    // Completes a sign-in with the emailed code. Throws the failure: the
    // APIErrors the code screen words itself, or an AuthError.
    QCoro::Task<> verifyCode(QString email, QString code);
    // Signs in with email and password. Throws PasswordSignInFailure only.
    QCoro::Task<> signInWithPassword(QString email, QString password);
    // Renames the user on the server, then in the stored session. Throws the
    // APIError of the request, or AuthError::keychain when the session could
    // not be read or written afterwards.
    QCoro::Task<> updateName(QString name);
    // Forgets everything local about the user and ends signed out. Never throws.
    QCoro::Task<> signOut();
    // A 401 while loading the day: signs out when the user counts as signed in.
    QCoro::Task<> handleDayStateUnauthorized();

signals:
    void stateChanged();
    void userEmailChanged();
    void userNameChanged();

private:
    struct SignInAnswer {
        QString token;
        SignInResponse response;
    };

    QCoro::Task<SignInAnswer> sendSignIn(EndpointRequest endpoint);
    // With `askedEmail`, an answer that does not name that account (another
    // address, or none) is refused with AuthError::otherAccount before
    // anything is stored.
    QCoro::Task<> completeEmailSignIn(EndpointRequest endpoint,
                                      std::optional<QString> askedEmail = std::nullopt);
    QCoro::Task<SignInAnswer> performPasswordSignIn(QString email, QString password);
    // Stores the session of a good answer and makes the user signed in.
    void finishSignIn(const SignInAnswer& answer, const QString& road);
    bool userSessionPresent() const;
    void destroySessionContent();
    void identifyUser(const QString& userId, const std::optional<QString>& email);
    void reportSignIn(const QString& userId, const std::optional<QString>& email,
                      const std::optional<QString>& createdAt);
    AnalyticsService& analytics() const;
    GuestSessionStore& guest() const;
    QCoro::Task<> clearImages();
    std::optional<QString> guestSessionId() const;
    // The address of a link asked for lately, from memory or, after a
    // restart, from the settings; nothing when none or when it is too old.
    std::optional<QString> askedEmail() const;
    void rememberAsked(const QString& email);
    void forgetAsked();

    void setState(AuthState state);
    // Applies a failed sign-in's outcome, unless another attempt has settled
    // the state in the meantime.
    void settleFailure(AuthState state);
    void setUserEmail(std::optional<QString> email);
    void setUserName(std::optional<QString> name);

    AuthState m_state = AuthState::bootstrapping();
    std::optional<QString> m_userEmail;
    // The address of the last sendMagicLink that succeeded (trimmed, lower
    // case) and when, until a sign-in completes: a link that arrives now is
    // verified, and it may sign in this account only.
    std::optional<QString> m_askedEmail;
    QDateTime m_askedAt;
    std::optional<QString> m_userName;
    SignOutHandler m_onSignOut;
    KeychainStore* m_keychain;
    APIClient* m_api;
    Services m_services;
    SignOutSteps m_signOutSteps;
    std::function<void()> m_clearOnboardingState;
};
