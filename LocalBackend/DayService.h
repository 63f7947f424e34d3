#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace localbackend {

class BackendStore;

// The user's days: meal entries against the food catalogue, macro targets per
// day type, the day type of each day, and the day state built from them.
// Refusals are thrown as RouteError: tool routes answer them in the envelope
// (status 200), the others with status 400.
class DayService {
public:
    explicit DayService(BackendStore& store);

    static bool isDayKey(const QString& text);
    // Today's day key on the backend's clock.
    QString todayKey() const;

    // The whole day as GET "/api/chat/day-state" answers it.
    QJsonObject dayState(const QString& userId, const QString& date);
    // {date, totals, targets, remaining}: what the day adds up to so far.
    QJsonObject todayTotals(const QString& userId, const QString& date);
    // The day's totals and targets for a thread row.
    QJsonObject threadSummary(const QString& userId, const QString& date);

    QJsonObject addMealEntries(const QString& userId, const QJsonArray& entries,
                               const QString& date, bool verified, const QString& source);
    QJsonObject updateMealEntries(const QString& userId, const QJsonArray& edits);
    QJsonObject deleteMealEntries(const QString& userId, const QJsonArray& ids);
    QJsonObject commitMealPlan(const QString& userId, const QString& planDate,
                               const QJsonArray& meals, bool verified);
    QJsonObject verifyMealEntries(const QString& userId, const QJsonArray& ids);
    QJsonObject setMacroTargets(const QString& userId, const QJsonObject& body);
    QJsonObject setDayType(const QString& userId, const QString& typeId, const QString& date);
    // A plan built from the given meals ({foodId, mealType, amountG}) with the
    // catalogue's names and macros, the plan's totals and the day's targets.
    QJsonObject proposeMealPlan(const QString& userId, const QString& date,
                                const QJsonArray& meals);

private:
    BackendStore& m_store;
};

} // namespace localbackend
