#pragma once

#include "net/Endpoint.h"
#include "net/GuestSessionResponse.h"
#include "net/SignInResponse.h"

#include <optional>

// Routes used before a session exists: no bearer token is sent, and the bodies
// are plain string dictionaries.
namespace Endpoints {

// POST /api/auth/native-send-magic-link {email}; only the status matters.
Endpoint<EmptyResponse> nativeSendMagicLink(const QString& email);

// POST /api/auth/native-verify-magic-link {token, guestSessionId?}
Endpoint<SignInResponse> nativeVerifyMagicLink(const QString& token,
                                               const std::optional<QString>& guestSessionId);

// POST /api/auth/native-verify-code {email, code, guestSessionId?}
Endpoint<SignInResponse> nativeVerifyCode(const QString& email, const QString& code,
                                          const std::optional<QString>& guestSessionId);

// POST /api/auth/sign-in/email {email, password}
Endpoint<SignInResponse> signInWithEmail(const QString& email, const QString& password);

// POST /api/auth/guest-session {deviceId, locale}
Endpoint<GuestSessionResponse> guestSession(const QString& deviceId, const QString& locale);

} // namespace Endpoints
