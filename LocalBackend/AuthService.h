#pragma once

#include "BackendSettings.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace localbackend {

class BackendStore;

// Who the caller is. Signs users in by an e-mailed link or code (printed to
// the console instead of mailed), by the review account's e-mail and
// password, or as a guest whose session expires; issues random bearer tokens
// and keeps only their SHA-256 digests. Failures are thrown as RouteError
// with the error bodies the app knows.
class AuthService {
public:
    using Console = std::function<void(const QString& line)>;

    struct SignIn {
        QString token; // for the "set-auth-token" header
        QJsonObject body;
        // When the link or code of this sign-in was asked for (seconds since
        // the epoch); 0 for a sign-in without one.
        qint64 askedAt = 0;
    };
    struct Caller {
        QString userId;
        bool isGuest = false;
    };

    AuthService(BackendStore& store, const BackendSettings& settings, Console console);

    void sendMagicLink(const QString& email);
    SignIn verifyCode(const QString& email, const QString& code);
    SignIn verifyLink(const QString& token);
    SignIn signInWithPassword(const QString& email, const QString& password);
    QJsonObject guestSession(const QString& deviceId);
    // Whether the guest session `guestId`, named by a sign-in whose link or
    // code was asked for at `askedAt`, may be carried into that account: a
    // guest session this backend minted, still live, and already live when
    // that link or code was asked for. The verify request carries nothing
    // more that ties the two together.
    bool guestMayJoin(const QString& guestId, qint64 askedAt);

    // The caller of a request from its Authorization header; none when the
    // header is missing or its token unknown or expired.
    std::optional<Caller> authenticate(const QString& authorization);

    void updateName(const QString& userId, const QString& name);
    // Removes the user and everything the backend holds for them.
    void deleteAccount(const QString& userId);

private:
    SignIn signInAs(const QString& userId, int validDays);
    QString userForEmail(const QString& email);
    QJsonObject userJson(const QString& userId);
    QString issueToken(const QString& userId, qint64 expiresAt);

    BackendStore& m_store;
    BackendSettings m_settings;
    Console m_console;
};

} // namespace localbackend
