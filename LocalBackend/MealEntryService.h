#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace localbackend {

class BackendStore;

// The meal entries of the user's days: logging foods, editing, confirming
// and deleting entries, and copying a day into another. Refusals are thrown
// as RouteError tool errors.
class MealEntryService {
public:
    explicit MealEntryService(BackendStore& store);

    QJsonObject addMealEntries(const QString& userId, const QJsonArray& entries,
                               const QString& date, bool verified, const QString& source);
    // Edits of amount, meal type or verified flag; an unknown id is passed
    // over. Reports each entry before and after.
    QJsonObject updateMealEntries(const QString& userId, const QJsonArray& edits);
    QJsonObject deleteMealEntries(const QString& userId, const QJsonArray& ids);
    QJsonObject verifyMealEntries(const QString& userId, const QJsonArray& ids);
    // Deletes the day's first planned (not eaten) entry, as the
    // deleteMealEntries tool reports it.
    QJsonObject deleteFirstPlannedEntry(const QString& userId, const QString& date);
    // Copies the meals of one day into another as planned (unconfirmed) entries.
    QJsonObject repeatDay(const QString& userId, const QString& sourceDate,
                          const QString& targetDate);

private:
    BackendStore& m_store;
};

} // namespace localbackend
