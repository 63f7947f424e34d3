/*
 * Binds the food and estimate URLs to their services. Handlers run inside routes.authed, which
 * gives them the caller; they take the body or query apart, call the service with caller.userId
 * and send its answer as a 200. The routes that change foods test caller.isGuest first and answer
 * 403 before the body is read, while other refusals are thrown as RouteError. Handlers hold the
 * services by reference, so the services must outlive the server.
 */
#include "ChatService.h"
#include "EstimateService.h"
#include "FoodService.h"
#include "RouteError.h"
#include "Routes.h"

namespace localbackend {

void addFoodRoutes(RouteTable& routes, FoodService& foods, ChatService& chat) {
    httplib::Server& server = routes.server();
    // Food changes are for accounts: a guest's are refused as the tool would.
    server.Post(
        "/api/tools/update-food", routes.authed([&foods](auto& caller, auto& req, auto& res) {
            if (caller.isGuest) {
                sendJson(res, 403, {{QStringLiteral("error"), QStringLiteral("guest_read_only")}});
                return;
            }
            const QJsonObject body = bodyOf(req);
            // A missing "changes", or one that is not an object, reads as an empty object, so
            // isPublic is then undefined and the test below refuses it. The number 1 and the
            // string "true" are refused too.
            const QJsonValue isPublic =
                body.value(QStringLiteral("changes")).toObject().value(QStringLiteral("isPublic"));
            if (!isPublic.isBool())
                throw RouteError::toolError(QStringLiteral("nothing_to_update"));
            sendJson(res, 200,
                     foods.setFoodVisibility(caller.userId, text(body, "id"), isPublic.toBool()));
        }));
    server.Post("/api/tools/parse-food-search", routes.authed([&foods](auto& caller, auto& req,
                                                                       auto& res) {
        const QJsonObject body = bodyOf(req);
        sendJson(res, 200,
                 foods.parseFoodSearch(caller.userId, body.value(QStringLiteral("text")).toString(),
                                       body.value(QStringLiteral("imageKey")).toString()));
    }));
    // The manual food entry: the foods eaten before whose name holds "q", and
    // the recent foods the device remembers.
    server.Get("/api/foods/eaten-history",
               routes.authed([&foods](auto& caller, auto& req, auto& res) {
                   // An absent "q" arrives as an empty string, for which eatenHistory returns an
                   // empty list.
                   sendJson(res, 200,
                            foods.eatenHistory(caller.userId,
                                               QString::fromStdString(req.get_param_value("q"))));
               }));
    server.Get("/api/foods/recent", routes.authed([&foods](auto& caller, auto& req, auto& res) {
        // Text that is no number converts to 0, and recentFoods clamps to 0..200: "limit=abc"
        // gives an empty list, "limit=500" gives 200 foods at most.
        const qint64 limit = req.has_param("limit")
                                 ? QString::fromStdString(req.get_param_value("limit")).toLongLong()
                                 : 200;
        sendJson(res, 200, foods.recentFoods(caller.userId, limit));
    }));
    // Food changes are an account's: a guest's token is refused.
    server.Post("/api/tools/confirm-food-add", routes.authed([&foods, &chat](auto& caller,
                                                                             auto& req, auto& res) {
        if (caller.isGuest) {
            sendJson(res, 403, {{QStringLiteral("error"), QStringLiteral("guest_read_only")}});
            return;
        }
        const QJsonObject body = bodyOf(req);
        // A refusal throws here, so the chat action below is recorded only for a food that was
        // added, under its new id.
        const QJsonObject result = foods.confirmFoodAdd(caller.userId, body);
        if (body.contains(QStringLiteral("chatRef")))
            chat.recordAction(caller.userId, body.value(QStringLiteral("chatRef")).toObject(),
                              result.value(QStringLiteral("id")).toString());
        sendJson(res, 200, result);
    }));
}

void addEstimateRoutes(RouteTable& routes, EstimateService& estimates) {
    httplib::Server& server = routes.server();
    // Food estimates: analyse, propose, confirm. Confirming adds a food, so a
    // guest's token is refused as confirm-food-add refuses it.
    server.Post("/api/tools/analyze-food-estimate",
                routes.authed([&estimates](auto& caller, auto& req, auto& res) {
                    // Guests may analyse and propose; the test for them sits on the confirm route
                    // alone.
                    sendJson(res, 200, estimates.analyze(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/propose-food-estimate",
                routes.authed([&estimates](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, estimates.propose(caller.userId, bodyOf(req)));
                }));
    server.Post(
        "/api/tools/confirm-food-estimate",
        routes.authed([&estimates](auto& caller, auto& req, auto& res) {
            if (caller.isGuest) {
                sendJson(res, 403, {{QStringLiteral("error"), QStringLiteral("guest_read_only")}});
                return;
            }
            sendJson(res, 200, estimates.confirm(caller.userId, bodyOf(req)));
        }));
}

} // namespace localbackend
