/*
 * Describes the requests that obtain a session. Each factory builds a flat JSON object and passes
 * it to beforeSignIn, which fixes the access level; the two verify routes first run it through
 * withGuestSession.
 */
#include "net/AuthEndpoints.h"

#include "net/RouteBuilding.h"

namespace {

// The single place that sets RouteAccess::beforeSignIn, so a new route added through it cannot
// forget the access level.
template <class Response>
Endpoint<Response> beforeSignIn(const QString& path, const QJsonObject& dictionary) {
    return RouteBuilding::post<Response>(path, dictionary, RouteAccess::beforeSignIn);
}

// Takes the dictionary by value and returns the extended copy. With nullopt, {token} stays
// {token}; with an id it gains a guestSessionId key.
QJsonObject withGuestSession(QJsonObject dictionary, const std::optional<QString>& guestSessionId) {
    // An empty id is still an id the device holds: it is sent as it is.
    if (guestSessionId)
        dictionary.insert(QStringLiteral("guestSessionId"), *guestSessionId);
    return dictionary;
}

} // namespace

Endpoint<EmptyResponse> Endpoints::nativeSendMagicLink(const QString& email) {
    return beforeSignIn<EmptyResponse>(QStringLiteral("/api/auth/native-send-magic-link"),
                                       {{QStringLiteral("email"), email}});
}

Endpoint<SignInResponse>
Endpoints::nativeVerifyMagicLink(const QString& token,
                                 const std::optional<QString>& guestSessionId) {
    return beforeSignIn<SignInResponse>(
        QStringLiteral("/api/auth/native-verify-magic-link"),
        withGuestSession({{QStringLiteral("token"), token}}, guestSessionId));
}

// Email and code go into the body exactly as passed; any trimming has to happen in the caller.
Endpoint<SignInResponse> Endpoints::nativeVerifyCode(const QString& email, const QString& code,
                                                     const std::optional<QString>& guestSessionId) {
    return beforeSignIn<SignInResponse>(
        QStringLiteral("/api/auth/native-verify-code"),
        withGuestSession({{QStringLiteral("email"), email}, {QStringLiteral("code"), code}},
                         guestSessionId));
}

Endpoint<SignInResponse> Endpoints::signInWithEmail(const QString& email, const QString& password) {
    return beforeSignIn<SignInResponse>(
        QStringLiteral("/api/auth/sign-in/email"),
        {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
}

Endpoint<GuestSessionResponse> Endpoints::guestSession(const QString& deviceId,
                                                       const QString& locale) {
    return beforeSignIn<GuestSessionResponse>(
        QStringLiteral("/api/auth/guest-session"),
        {{QStringLiteral("deviceId"), deviceId}, {QStringLiteral("locale"), locale}});
}
