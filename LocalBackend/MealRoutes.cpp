/*
 * Registers the POST handlers under /api/tools that turn JSON bodies into calls on the meal entry
 * and meal plan services. Each handler is wrapped by routes.authed, takes the user id from the
 * caller and not from the body, and sends the service's result with status 200. Errors thrown by
 * the services are not caught here but leave through that wrapper. Verifying entries and
 * committing a plan also record an action in the chat, when the body has a chatRef and something
 * was written.
 */
#include "ChatService.h"
#include "DayService.h"
#include "MealEntryService.h"
#include "MealPlanService.h"
#include "Routes.h"

namespace localbackend {

void addMealEntryRoutes(RouteTable& routes, DayService& days, MealEntryService& entries,
                        ChatService& chat) {
    // The handlers capture the services by reference and run long after this function has
    // returned, so the services must outlive the server.
    httplib::Server& server = routes.server();
    server.Post("/api/tools/repeat-day",
                routes.authed([&entries](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    sendJson(res, 200,
                             entries.repeatDay(caller.userId, text(body, "sourceDate"),
                                               text(body, "targetDate")));
                }));
    server.Post("/api/tools/add-meal-entries",
                routes.authed([&days, &entries](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    // Today is used only when the key is absent. A date that is null or not a
                    // string becomes an empty string and goes to the date check in addMealEntries,
                    // not silently to today.
                    const QString date = body.contains(QStringLiteral("date"))
                                             ? body.value(QStringLiteral("date")).toString()
                                             : days.todayKey();
                    // Entries from this route count as eaten at once and carry the source
                    // "manual"; the body can change neither.
                    sendJson(res, 200,
                             entries.addMealEntries(caller.userId,
                                                    body.value(QStringLiteral("entries")).toArray(),
                                                    date, true, QStringLiteral("manual")));
                }));
    server.Post("/api/tools/update-meal-entries", routes.authed([&entries](auto& caller, auto& req,
                                                                           auto& res) {
        // A missing or non-array `edits` reads as an empty array, so the reply is a 200 with
        // updatedCount 0. The `ids` of the delete route behave alike.
        sendJson(res, 200,
                 entries.updateMealEntries(caller.userId,
                                           bodyOf(req).value(QStringLiteral("edits")).toArray()));
    }));
    server.Post("/api/tools/delete-meal-entries", routes.authed([&entries](auto& caller, auto& req,
                                                                           auto& res) {
        sendJson(res, 200,
                 entries.deleteMealEntries(caller.userId,
                                           bodyOf(req).value(QStringLiteral("ids")).toArray()));
    }));
    server.Post("/api/tools/verify-meal-entries",
                routes.authed([&entries, &chat](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const QJsonObject result = entries.verifyMealEntries(
                        caller.userId, body.value(QStringLiteral("ids")).toArray());
                    // Checked after the update, so ids that match none of the user's entries leave
                    // the chat untouched.
                    if (body.contains(QStringLiteral("chatRef")) &&
                        result.value(QStringLiteral("verifiedCount")).toInteger() > 0)
                        chat.recordAction(caller.userId,
                                          body.value(QStringLiteral("chatRef")).toObject());
                    sendJson(res, 200, result);
                }));
}

void addMealPlanRoutes(RouteTable& routes, DayService& days, MealPlanService& plans,
                       ChatService& chat) {
    httplib::Server& server = routes.server();
    server.Post("/api/tools/propose-meal-plan",
                routes.authed([&days, &plans](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const QString date = body.contains(QStringLiteral("date")) ? text(body, "date")
                                                                               : days.todayKey();
                    // Despite the path, this sizes the entries of one meal already on the day that
                    // have no amount; it does not call proposeMealPlan.
                    sendJson(res, 200,
                             plans.proposePortions(caller.userId, date, text(body, "mealType")));
                }));
    server.Post("/api/tools/commit-meal-plan", routes.authed([&plans, &chat](auto& caller,
                                                                             auto& req, auto& res) {
        const QJsonObject body = bodyOf(req);
        // There is no fallback to today here: a missing planDate arrives as an empty string.
        // Without `verified` the plan is saved as planned, not eaten. entryCount is 0 when all its
        // meals are closed for that day.
        const QJsonObject result =
            plans.commitMealPlan(caller.userId, body.value(QStringLiteral("planDate")).toString(),
                                 body.value(QStringLiteral("meals")).toArray(),
                                 body.value(QStringLiteral("verified")).toBool(false));
        // A save that wrote nothing is not recorded as done with
        // its card: the history would show it saved.
        if (body.contains(QStringLiteral("chatRef")) &&
            result.value(QStringLiteral("entryCount")).toInt() > 0)
            chat.recordAction(caller.userId, body.value(QStringLiteral("chatRef")).toObject(),
                              result.value(QStringLiteral("planId")).toString());
        sendJson(res, 200, result);
    }));
}

} // namespace localbackend
