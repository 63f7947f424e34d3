/*
 * Connects the HTTP endpoints of a user's day to the services that do the work, and turns each
 * service's answer into a JSON response with status 200. The day-state route is the one that
 * combines services: it starts from the day's state and lets the checkups, the sheets and the
 * training each add to the same object before it is sent. The tool routes hand the caller's id and
 * the request's body, or single fields of it, to one service call.
 */
#include "CheckupService.h"
#include "DayService.h"
#include "DayStructureService.h"
#include "Routes.h"
#include "SheetService.h"
#include "TargetService.h"
#include "TrainingService.h"

namespace localbackend {

// The handlers keep references to these services and run long after this function has returned, so
// the services must live as long as the server can answer requests.
void addDayRoutes(RouteTable& routes, DayService& days, DayStructureService& structure,
                  CheckupService& checkups, SheetService& sheets, TrainingService& training) {
    httplib::Server& server = routes.server();
    server.Get("/api/chat/day-state", routes.authed([&days, &checkups, &sheets, &training](
                                                        auto& caller, auto& req, auto& res) {
        // Without a date parameter the day is today. A parameter that is present goes on as it was
        // sent, even when empty.
        const QString date = req.has_param("date")
                                 ? QString::fromStdString(req.get_param_value("date"))
                                 : days.todayKey();
        QJsonObject state = days.dayState(caller.userId, date);
        checkups.decorate(caller.userId, date, state);
        // The coach sheet's sync line follows the stored link, once
        // there is one; activation leaves a suggestion on today.
        if (const auto sync = sheets.sheetSync(caller.userId))
            state.insert(QStringLiteral("sheetSync"), *sync);
        // The suggestion is looked up for the requested date, while the sync line above depends on
        // the user alone.
        if (const auto suggestion = sheets.pendingSuggestion(caller.userId, date))
            state.insert(QStringLiteral("pendingTargetSuggestion"), *suggestion);
        // A day with a training slot carries the day's suggestion.
        for (const QJsonValue& slot : state.value(QStringLiteral("slots")).toArray()) {
            if (slot.toObject().value(QStringLiteral("slotType")).toString() ==
                QLatin1String("training")) {
                // The suggestion belongs to the day and not to a slot, so the first training slot
                // is enough: two training slots still give one lookup and one key. An empty
                // suggestion leaves the key out.
                const QJsonObject suggestion = training.suggestion(caller.userId, date);
                if (!suggestion.isEmpty())
                    state.insert(QStringLiteral("trainingSuggestion"), suggestion);
                break;
            }
        }
        sendJson(res, 200, state);
    }));
    // Skipping and unskipping share one handler that differs only in the flag. The flag is
    // captured by value because the parameter is gone by the time a request arrives.
    auto slotRoute = [&days](bool skip) {
        return [&days, skip](const Caller& caller, const Request& req, Response& res) {
            const QJsonObject body = bodyOf(req);
            sendJson(res, 200,
                     days.skipSlot(caller.userId, text(body, "slotId"), text(body, "date"), skip));
        };
    };
    server.Post("/api/tools/get-day-structure",
                routes.authed([&structure](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, structure.structure(caller.userId));
                }));
    server.Post("/api/tools/update-day-slot",
                routes.authed([&structure](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, structure.updateSlot(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/remove-day-slot", routes.authed([&structure](auto& caller, auto& req,
                                                                         auto& res) {
        sendJson(res, 200, structure.removeSlot(caller.userId, text(bodyOf(req), "slotId")));
    }));
    server.Post("/api/tools/skip-slot", routes.authed(slotRoute(true)));
    server.Post("/api/tools/unskip-slot", routes.authed(slotRoute(false)));
}

void addTargetRoutes(RouteTable& routes, TargetService& targets) {
    httplib::Server& server = routes.server();
    server.Post("/api/tools/set-day-type", routes.authed([&targets](auto& caller, auto& req,
                                                                    auto& res) {
        const QJsonObject body = bodyOf(req);
        sendJson(res, 200,
                 targets.setDayType(caller.userId, text(body, "targetTypeId"), text(body, "date")));
    }));
    server.Post("/api/tools/set-macro-targets",
                routes.authed([&targets](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, targets.setMacroTargets(caller.userId, bodyOf(req)));
                }));
}

} // namespace localbackend
