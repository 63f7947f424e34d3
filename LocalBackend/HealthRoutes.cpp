/*
 * Binds the training, weight, scale and checkup URLs to their services. Handlers run inside
 * routes.authed, take the user from the caller and not from the body, and pass the request on;
 * checking is left to the services except for the weight tested in log-weight. Objects go out
 * through sendJson and lists through sendJsonArray. Two switches in the settings make log-weight
 * and scale creation fail on demand. Services and settings are held by reference, so they must
 * outlive the server.
 */
#include "BackendSettings.h"
#include "CheckupService.h"
#include "RouteError.h"
#include "Routes.h"
#include "ScaleService.h"
#include "TrainingService.h"
#include "WeightService.h"

#include <cmath>

namespace localbackend {

void addTrainingRoutes(RouteTable& routes, TrainingService& training) {
    httplib::Server& server = routes.server();
    server.Post("/api/tools/list-training-types",
                routes.authed([&training](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, training.listTypes(caller.userId));
                }));
    server.Post("/api/tools/add-training-type",
                routes.authed([&training](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, training.addType(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/update-training-type",
                routes.authed([&training](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, training.updateType(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/remove-training-type", routes.authed([&training](auto& caller,
                                                                             auto& req, auto& res) {
        // The service gets the bare id, not the body, as this request carries nothing else that is
        // used.
        sendJson(res, 200, training.removeType(caller.userId, text(bodyOf(req), "typeId")));
    }));
    server.Post("/api/tools/log-training",
                routes.authed([&training](auto& caller, auto& req, auto& res) {
                    // Kept in a variable because two fields are read from it. "sessions" that is
                    // missing or no array reaches the service as an empty array, so what an empty
                    // log means is decided there.
                    const QJsonObject body = bodyOf(req);
                    sendJson(res, 200,
                             training.logTraining(caller.userId,
                                                  body.value(QStringLiteral("sessions")).toArray(),
                                                  text(body, "localDate")));
                }));
    server.Post("/api/tools/delete-training", routes.authed([&training](auto& caller, auto& req,
                                                                        auto& res) {
        // Missing "ids" likewise arrive as an empty array and are not refused at this level.
        sendJson(res, 200,
                 training.deleteTraining(caller.userId,
                                         bodyOf(req).value(QStringLiteral("ids")).toArray()));
    }));
}

void addWeightRoutes(RouteTable& routes, WeightService& weights, const BackendSettings& settings) {
    httplib::Server& server = routes.server();
    server.Post("/api/tools/log-weight",
                routes.authed([&settings, &weights](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    // Nothing to weigh is the tool's own refusal, in its
                    // envelope; a weight outside any human range is a bad
                    // request.
                    const QJsonValue kg = body.value(QStringLiteral("weightKg"));
                    if (!kg.isDouble() || !std::isfinite(kg.toDouble()) || kg.toDouble() <= 0)
                        throw RouteError::toolError(QStringLiteral("invalid_input"));
                    // Tested after the weight, so a bad weight is still answered with
                    // "invalid_input" while the switch is on, and before the service call, so a
                    // refused weigh-in is not stored.
                    if (settings.logWeightRefuses)
                        throw RouteError::toolError(QStringLiteral("weight_log_unavailable"));
                    // A weigh-in sent again under its key is stored once.
                    const QString key = header(req, "Idempotency-Key");
                    // The key comes from a header, so it is passed beside the body; recognising a
                    // repeated one is the service's work.
                    sendJson(res, 200, weights.logWeightFromBody(caller.userId, body, key));
                }));
    server.Post("/api/tools/get-weight-history",
                routes.authed([&weights](auto& caller, auto& req, auto& res) {
                    // The answer is a bare JSON array, not an object with a list inside, as for
                    // the list of scales.
                    sendJsonArray(res, 200, weights.weightHistory(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/delete-weight",
                routes.authed([&weights](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, weights.deleteWeight(caller.userId, bodyOf(req)));
                }));
}

void addScaleRoutes(RouteTable& routes, ScaleService& scales, const BackendSettings& settings) {
    httplib::Server& server = routes.server();
    // Captured by copy in the handlers below: this local is gone once the function returns, long
    // before a request arrives.
    const QJsonObject empty;
    server.Get("/api/scales", routes.authed([&scales](auto& caller, auto&, auto& res) {
        sendJsonArray(res, 200, scales.list(caller.userId));
    }));
    server.Post("/api/scales",
                routes.authed([&settings, &scales](auto& caller, auto& req, auto& res) {
                    // Read on each request through the reference, so a changed switch takes effect
                    // without registering the routes again. The 500 goes out before create is
                    // called, so no scale is added.
                    if (settings.scaleCreateFails) {
                        sendJson(res, 500, {{QStringLiteral("error"), QStringLiteral("internal")}});
                        return;
                    }
                    sendJson(res, 200, scales.create(caller.userId, bodyOf(req)));
                }));
    // The group takes exactly one path segment: "/api/scales/abc" gives "abc", while
    // "/api/scales/a/b" and "/api/scales/" do not match. matches[0] would be the whole path.
    server.Put(R"(/api/scales/([^/]+))", routes.authed([&scales, empty](auto& caller, auto& req,
                                                                        auto& res) {
        // The change comes before the reply, so if rename throws, no 200 has been written.
        scales.rename(caller.userId, QString::fromStdString(req.matches[1].str()), bodyOf(req));
        sendJson(res, 200, empty);
    }));
    server.Delete(R"(/api/scales/([^/]+))",
                  routes.authed([&scales, empty](auto& caller, auto& req, auto& res) {
                      // Removal follows the same order as renaming, and its success is also an
                      // empty object.
                      scales.remove(caller.userId, QString::fromStdString(req.matches[1].str()));
                      sendJson(res, 200, empty);
                  }));
}

void addCheckupRoutes(RouteTable& routes, CheckupService& checkups) {
    httplib::Server& server = routes.server();
    // Copied into the two handlers that save settings, for the same lifetime reason as in
    // addScaleRoutes.
    const QJsonObject empty;
    server.Post("/api/tools/log-checkup",
                routes.authed([&checkups](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, checkups.logCheckup(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/log-daily-metrics",
                routes.authed([&checkups](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, checkups.logDailyMetrics(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/checkup/field-config",
                routes.authed([&checkups, empty](auto& caller, auto& req, auto& res) {
                    // Saving has no result to report, so the client gets an empty JSON object,
                    // which still parses as JSON where an empty body would not.
                    checkups.saveFieldConfig(caller.userId, bodyOf(req));
                    sendJson(res, 200, empty);
                }));
    server.Post("/api/checkup/field-training-link",
                routes.authed([&checkups, empty](auto& caller, auto& req, auto& res) {
                    // Runs before the reply is written, so a throw here cannot follow a reported
                    // success.
                    checkups.saveTrainingLink(caller.userId, bodyOf(req));
                    sendJson(res, 200, empty);
                }));
}

} // namespace localbackend
