/*
 * Binds the HTTP paths of the spreadsheet link to the sheet service. Each handler takes what it
 * needs from the query, a header or the body, calls one service method and answers with JSON, an
 * HTML page or a redirect. Handlers under `authed` get a caller whose id selects the data; those
 * under `guarded` get none and work from a consent state, a bearer token or a file id in the
 * request.
 */
#include "Routes.h"
#include "SheetService.h"

namespace localbackend {

// The handlers keep a reference to `sheets`, so the service must live as long as the server can
// call them. `origin` is copied into its handler and called per request, so its answer may change
// after registration.
void addSheetRoutes(RouteTable& routes, SheetService& sheets, std::function<QString()> origin) {
    httplib::Server& server = routes.server();
    server.Post("/api/google/prepare",
                routes.authed([&sheets, origin](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200,
                             sheets.prepare(caller.userId, origin(),
                                            QString::fromStdString(req.get_param_value("state"))));
                }));
    server.Get("/google/consent", routes.guarded([&sheets](auto& req, auto& res) {
        res.set_content(
            sheets.consentPage(QString::fromStdString(req.get_param_value("state"))).toStdString(),
            "text/html; charset=utf-8");
    }));
    // The state alone ties this answer to a user. Only an `allow` of exactly "1" is consent; a
    // missing or other value is a refusal.
    server.Get("/google/consent/answer", routes.guarded([&sheets](auto& req, auto& res) {
        const QString link =
            sheets.answerConsent(QString::fromStdString(req.get_param_value("state")),
                                 req.get_param_value("allow") == "1");
        res.set_redirect(link.toStdString(), 302);
    }));
    server.Get("/api/google/status", routes.authed([&sheets](auto& caller, auto&, auto& res) {
        sendJson(res, 200, sheets.status(caller.userId));
    }));
    server.Post("/api/google/token", routes.authed([&sheets](auto& caller, auto&, auto& res) {
        sendJson(res, 200, sheets.token(caller.userId));
    }));
    server.Post("/api/google/confirm-file",
                routes.authed([&sheets](auto& caller, auto& req, auto& res) {
                    // A refusal leaves `confirmFile` as an exception, so the 200 is written only
                    // after the file was stored.
                    sheets.confirmFile(caller.userId, bodyOf(req));
                    sendJson(res, 200, {});
                }));
    // Drive's files list, behind the short-lived tokens above.
    server.Get("/drive/v3/files", routes.guarded([&sheets](auto& req, auto& res) {
        // Text that is no number becomes 0, and the check below turns zero and negative sizes into
        // 100, so "25" stays 25 while "abc" and "-3" both give 100.
        const int pageSize = req.has_param("pageSize")
                                 ? QString::fromStdString(req.get_param_value("pageSize")).toInt()
                                 : 100;
        sendJson(res, 200,
                 sheets.driveFiles(header(req, "Authorization"),
                                   QString::fromStdString(req.get_param_value("q")),
                                   pageSize > 0 ? pageSize : 100));
    }));
    // The capture takes one path segment, so the id is never empty and holds no slash.
    server.Get(R"(/spreadsheets/d/([^/]+)/edit)", routes.guarded([&sheets](auto& req, auto& res) {
        res.set_content(
            sheets.spreadsheetPage(QString::fromStdString(req.matches[1].str())).toStdString(),
            "text/html; charset=utf-8");
    }));
    server.Post("/api/tools/analyze-sheet",
                routes.authed([&sheets](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, sheets.analyze(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/confirm-sheet-mapping",
                routes.authed([&sheets](auto& caller, auto& req, auto& res) {
                    sheets.confirmMapping(caller.userId, bodyOf(req));
                    sendJson(res, 200, {});
                }));
    server.Post("/api/tools/sync-mentor-sheet",
                routes.authed([&sheets](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, sheets.sync(caller.userId));
                }));
    server.Post("/api/tools/disconnect-mentor-sheet",
                routes.authed([&sheets](auto& caller, auto&, auto& res) {
                    sheets.disconnect(caller.userId);
                    sendJson(res, 200, {});
                }));
    server.Post("/api/sync/target-suggestion/confirm",
                routes.authed([&sheets](auto& caller, auto& req, auto& res) {
                    sheets.confirmSuggestion(caller.userId, bodyOf(req));
                    sendJson(res, 200, {});
                }));
    server.Post("/api/sync/target-suggestion/reject",
                routes.authed([&sheets](auto& caller, auto& req, auto& res) {
                    sheets.rejectSuggestion(caller.userId, bodyOf(req));
                    sendJson(res, 200, {});
                }));
}

} // namespace localbackend
