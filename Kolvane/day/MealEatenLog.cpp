/*
 * Sorts a meal's entries into those to verify and those an undo must restore, sends the
 * verification, and hands the caller an undo once it succeeded. A thrown and a reported error both
 * end as false, without haptics or callback.
 */
#include "day/MealEatenLog.h"

#include "net/APIClient.h"
#include "net/SlotEndpoints.h"
#include "platform/Haptics.h"

namespace {

// The ids come by value, so the coroutine owns them across the await.
QCoro::Task<> unverify(APIClient* api, QStringList ids) {
    if (ids.isEmpty())
        co_return;
    try {
        co_await api->request(Endpoints::setMealEntriesVerified(ids, false));
    } catch (const std::exception&) {
        // An undo fails silently.
    }
}

} // namespace

MealEatenLog::Ids MealEatenLog::ids(const QList<DayPlanEntry>& entries) {
    QStringList sized;
    QStringList unverified;
    for (const DayPlanEntry& entry : entries) {
        if (!entry.amountG)
            continue;
        sized.append(entry.id);
        if (!entry.verified)
            unverified.append(entry.id);
    }
    // With A verified and B not, both lists hold B; with both verified, toVerify holds A and B and
    // toUndo is empty.
    return {unverified.isEmpty() ? sized : unverified, unverified};
}

QCoro::Task<bool> MealEatenLog::markEaten(APIClient* api, QString slotName, Ids ids,
                                          OnAnswered onAnswered) {
    bool logged = false;
    try {
        const auto envelope = co_await api->request(Endpoints::verifyMealEntries(ids.toVerify));
        logged = !envelope.error.has_value();
    } catch (const std::exception&) {
        logged = false;
    }
    if (logged) {
        Haptics::impact(HapticImpactStyle::medium);
        if (onAnswered) {
            // The undo keeps the plain api pointer, so the client must outlive it.
            const QStringList undoIds = ids.toUndo;
            onAnswered(slotName + QStringLiteral(" logged"),
                       [api, undoIds] { return unverify(api, undoIds); });
        }
    }
    co_return logged;
}
