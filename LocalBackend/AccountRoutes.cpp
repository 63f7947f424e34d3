/*
 * Connects the HTTP paths for sign-in, account, profile and memories to the services that do the
 * work. A handler reads its fields from the JSON body, calls a service and sends the result, or an
 * empty object when there is nothing to report. Paths used before there is a token are wrapped in
 * guarded(); the rest go through authed(), which supplies the caller, and the user id is taken
 * from there and not from the body. The two verify paths also try to move a guest's demo into the
 * account before they answer.
 */
#include "ChatService.h"
#include "DemoSeed.h"
#include "MemoryService.h"
#include "ProfileService.h"
#include "RouteError.h"
#include "Routes.h"

namespace localbackend {

namespace {

// The token travels in the header and the body holds only the user, so a client has to read both.
// askedAt stays on the server.
void sendSignIn(Response& res, const AuthService::SignIn& signIn) {
    res.set_header("set-auth-token", signIn.token.toStdString());
    sendJson(res, 200, signIn.body);
}

} // namespace

void addAccountRoutes(RouteTable& routes, AuthService& auth, DemoSeed& seed, ChatService& chat,
                      ProfileService& profiles) {
    httplib::Server& server = routes.server();
    // Handlers run long after this function has returned, so they copy this object. The services
    // are captured by reference and must outlive the server's routes.
    const QJsonObject empty;
    // Sign-in, before there is a token.
    server.Post("/api/auth/native-send-magic-link",
                routes.guarded([&auth, empty](auto& req, auto& res) {
                    auth.sendMagicLink(text(bodyOf(req), "email"));
                    sendJson(res, 200, empty);
                }));
    // A sign-in that names the device's guest session takes the guest's demo
    // over into the account (after the account's own first week, when it
    // gets one), so that the demo's plan is there to save. Only a live guest
    // session this backend minted moves, and only into the account whose
    // link or code was asked for while it was live; any other name moves
    // nothing and the sign-in goes on.
    const auto adoptGuest = [&auth, &seed, &chat, console = routes.console()](
                                const QJsonObject& body, const AuthService::SignIn& signIn) {
        // A missing or non-string field reads as an empty string, which makes this an ordinary
        // sign-in with nothing to carry over.
        const QString guestId = body.value(QStringLiteral("guestSessionId")).toString();
        const QString userId = signIn.body.value(QStringLiteral("user"))
                                   .toObject()
                                   .value(QStringLiteral("id"))
                                   .toString();
        if (guestId.isEmpty() || userId.isEmpty())
            return;
        // A refusal is logged and not thrown: the link or code has already been marked as used by
        // now, so an error here would cost the user the sign-in with no way to repeat it.
        if (!auth.guestMayJoin(guestId, signIn.askedAt)) {
            console(QStringLiteral("[sign-in] the named guest session is not carried over"));
            return;
        }
        seed.ensureSeeded(userId, guestId);
        chat.adoptGuestConversation(guestId, userId);
    };
    server.Post("/api/auth/native-verify-magic-link",
                routes.guarded([&auth, adoptGuest](auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const AuthService::SignIn signIn = auth.verifyLink(text(body, "token"));
                    // Runs before the answer is sent, so the client does not get its token until
                    // the move has been tried.
                    adoptGuest(body, signIn);
                    sendSignIn(res, signIn);
                }));
    server.Post("/api/auth/native-verify-code",
                routes.guarded([&auth, adoptGuest](auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const AuthService::SignIn signIn =
                        auth.verifyCode(text(body, "email"), text(body, "code"));
                    // Same order as for the link: verify first, since only a verified sign-in
                    // gives the account id and the askedAt that the guest check needs.
                    adoptGuest(body, signIn);
                    sendSignIn(res, signIn);
                }));
    server.Post("/api/auth/sign-in/email", routes.guarded([&auth](auto& req, auto& res) {
        const QJsonObject body = bodyOf(req);
        // No link or code was asked for here, so askedAt stays 0 and a guestSessionId in the body
        // is ignored.
        sendSignIn(res, auth.signInWithPassword(text(body, "email"), text(body, "password")));
    }));
    server.Post("/api/auth/guest-session", routes.guarded([&auth](auto& req, auto& res) {
        // Unlike the sign-ins above, a guest gets the token inside the JSON body, as bearerToken,
        // and no set-auth-token header.
        sendJson(res, 200, auth.guestSession(text(bodyOf(req), "deviceId")));
    }));

    // The account and the profile.
    server.Post("/api/auth/update-user",
                routes.authed([&auth, empty](auto& caller, auto& req, auto& res) {
                    auth.updateName(caller.userId, text(bodyOf(req), "name"));
                    sendJson(res, 200, empty);
                }));
    server.Delete("/api/account", routes.authed([&auth, empty](auto& caller, auto&, auto& res) {
        // This deletes the caller's sessions too, so the token that made this request is not
        // accepted again.
        auth.deleteAccount(caller.userId);
        sendJson(res, 200, empty);
    }));
    server.Post("/api/account/decline-language-prompt",
                routes.authed([&profiles, empty](auto& caller, auto&, auto& res) {
                    profiles.declineLanguagePrompt(caller.userId);
                    sendJson(res, 200, empty);
                }));
    server.Post("/api/tools/set-preferred-language",
                routes.authed([&profiles, empty](auto& caller, auto& req, auto& res) {
                    profiles.setLanguage(caller.userId, text(bodyOf(req), "language"));
                    sendJson(res, 200, empty);
                }));
    server.Get("/api/user/profile", routes.authed([&profiles](auto& caller, auto&, auto& res) {
        sendJson(res, 200, profiles.profile(caller.userId));
    }));
    server.Put("/api/user/profile",
               routes.authed([&profiles, empty](auto& caller, auto& req, auto& res) {
                   profiles.updateProfile(caller.userId, bodyOf(req));
                   sendJson(res, 200, empty);
               }));
    server.Post("/api/tools/set-user-profile",
                routes.authed([&profiles, empty](auto& caller, auto& req, auto& res) {
                    // Passes on a single field through the same updateProfile() that the PUT path
                    // uses; anything else in the body is dropped.
                    profiles.updateProfile(
                        caller.userId, {{QStringLiteral("gender"), text(bodyOf(req), "gender")}});
                    sendJson(res, 200, empty);
                }));
}

void addMemoryRoutes(RouteTable& routes, MemoryService& memories, ChatService& chat) {
    httplib::Server& server = routes.server();
    server.Post("/api/tools/list-memories",
                routes.authed([&memories](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, memories.list(caller.userId));
                }));
    server.Post("/api/tools/forget-memory",
                routes.authed([&memories](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, memories.forget(caller.userId, text(bodyOf(req), "id")));
                }));
    server.Post("/api/tools/confirm-memory",
                routes.authed([&memories, &chat](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    // Confirming comes first because its result supplies the memoryId that is
                    // recorded in the chat.
                    const QJsonObject result = memories.confirm(caller.userId, body);
                    // Without a chatRef the memory is still confirmed, but no chat action is
                    // recorded.
                    if (body.contains(QStringLiteral("chatRef")))
                        chat.recordAction(caller.userId,
                                          body.value(QStringLiteral("chatRef")).toObject(),
                                          result.value(QStringLiteral("memoryId")).toString());
                    sendJson(res, 200, result);
                }));
}

} // namespace localbackend
