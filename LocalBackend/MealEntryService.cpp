/*
 * Writes one user's rows in meal_entries and answers with JSON describing what changed. The public
 * methods hold the store's lock while they work on the database; adding, editing, deleting by ids
 * and copying a day also group their statements in one transaction. The verified flag separates
 * eaten entries from planned ones, and the other methods set it, flip it or select by it. Replies
 * about added or edited entries are built from rows read back after the write, so they show what
 * is stored rather than what was asked for.
 */
#include "MealEntryService.h"

#include "BackendStore.h"
#include "DayRules.h"
#include "RouteError.h"

#include <optional>

namespace localbackend {

using namespace dayrules;

namespace {

// An entry as the add route and the add-entries tool report it.
QJsonObject loggedEntryJson(const Entry& entry) {
    // Meal type and amount are left out, not sent as null, when the entry has none, so a reader
    // has to test for the keys.
    QJsonObject json{{QStringLiteral("id"), entry.id},
                     {QStringLiteral("foodId"), entry.food.id},
                     {QStringLiteral("foodName"), entry.food.name},
                     {QStringLiteral("verified"), entry.verified},
                     {QStringLiteral("macros"), entry.macros().json()}};
    if (entry.mealType)
        json.insert(QStringLiteral("mealType"), *entry.mealType);
    if (entry.amountG)
        json.insert(QStringLiteral("amountG"), *entry.amountG);
    return json;
}

} // namespace

MealEntryService::MealEntryService(BackendStore& store)
    : m_store(store) {}

QJsonObject MealEntryService::addMealEntries(const QString& userId, const QJsonArray& entries,
                                             const QString& date, bool verified,
                                             const QString& source) {
    if (!isDayKey(date))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    auto guard = m_store.lock();
    return m_store.transaction([&] {
        QJsonArray ids;
        QJsonArray logged;
        Macros added;
        for (const QJsonValue& value : entries) {
            const EntryInput input = entryInput(m_store, userId, value.toObject());
            const QString id = BackendStore::newId();
            // The closing std::nullopt is the plan id. commitMealPlan deletes open entries only
            // when they carry one, so what is logged here survives a later plan for the same meal.
            insertEntry(m_store, id, userId, date, input.foodId, input.mealType, input.amountG,
                        verified, source, std::nullopt);
            // Read back to get the food's name and the macros, which the input lacks. The
            // dereference relies on the insert above having used the same user and id.
            const Entry entry = *entryById(m_store, userId, id);
            added += entry.macros();
            ids.append(id);
            logged.append(loggedEntryJson(entry));
        }
        // The day is read again after the loop, so totalsAfter comes from a day that already holds
        // the new rows, while totalAdded sums this call's rows alone. An empty list inserts
        // nothing and still reports totals and targets, with createdCount 0.
        return QJsonObject{{QStringLiteral("ids"), ids},
                           {QStringLiteral("createdCount"), ids.size()},
                           {QStringLiteral("date"), date},
                           {QStringLiteral("entries"), logged},
                           {QStringLiteral("totalAdded"), added.json()},
                           {QStringLiteral("totalsAfter"),
                            eatenTotals(entriesOfDay(m_store, userId, date)).json()},
                           {QStringLiteral("targets"), targetsOfDay(m_store, userId, date).json()}};
    });
}

QJsonObject MealEntryService::updateMealEntries(const QString& userId, const QJsonArray& edits) {
    auto guard = m_store.lock();
    return m_store.transaction([&] {
        QJsonArray updated;
        for (const QJsonValue& value : edits) {
            const QJsonObject edit = value.toObject();
            const QString id = edit.value(QStringLiteral("id")).toString();
            const QJsonObject changes = edit.value(QStringLiteral("changes")).toObject();
            // Serves twice: as the `before` half of the report, and as the check that the id is
            // one of this user's entries. Skipped ids make updatedCount smaller than the number of
            // edits.
            const std::optional<Entry> before = entryById(m_store, userId, id);
            if (!before)
                continue;
            // Each field is written only when its key is present, so {"verified": true} leaves
            // amount and meal type alone. contains() is also true for an explicit null, which
            // therefore goes through the field's conversion instead of counting as absent.
            if (changes.contains(QStringLiteral("amountG"))) {
                m_store
                    .prepare("UPDATE meal_entries SET amount_g = ?3 WHERE user_id = ?1 AND id = ?2")
                    .bind(1, userId)
                    .bind(2, id)
                    .bind(3, amountOf(changes.value(QStringLiteral("amountG"))))
                    .run();
            }
            if (changes.contains(QStringLiteral("mealType"))) {
                const QString mealType = requiredString(changes, QStringLiteral("mealType"),
                                                        QStringLiteral("invalid_meal_type"));
                m_store
                    .prepare(
                        "UPDATE meal_entries SET meal_type = ?3 WHERE user_id = ?1 AND id = ?2")
                    .bind(1, userId)
                    .bind(2, id)
                    .bind(3, mealType)
                    .run();
            }
            if (changes.contains(QStringLiteral("verified"))) {
                const QJsonValue flag = changes.value(QStringLiteral("verified"));
                // toBool() would quietly turn 1 or "true" into false and mark the entry as not
                // eaten, so anything but a JSON boolean is refused.
                if (!flag.isBool())
                    throw RouteError::toolError(QStringLiteral("invalid_verified"));
                m_store
                    .prepare("UPDATE meal_entries SET verified = ?3 WHERE user_id = ?1 AND id = ?2")
                    .bind(1, userId)
                    .bind(2, id)
                    .bind(3, flag.toBool())
                    .run();
            }
            // Read after all updates of this edit. An edit that names none of the three keys
            // writes nothing, yet it is still reported, with equal `before` and `after`, and
            // counts in updatedCount.
            const Entry entry = *entryById(m_store, userId, id);
            auto snapshot = [](const Entry& e) {
                QJsonObject json{{QStringLiteral("foodName"), e.food.name},
                                 {QStringLiteral("entryDate"), e.date},
                                 {QStringLiteral("verified"), e.verified}};
                if (e.amountG)
                    json.insert(QStringLiteral("amountG"), *e.amountG);
                if (e.mealType)
                    json.insert(QStringLiteral("mealType"), *e.mealType);
                return json;
            };
            updated.append(QJsonObject{{QStringLiteral("id"), entry.id},
                                       {QStringLiteral("foodName"), entry.food.name},
                                       {QStringLiteral("before"), snapshot(*before)},
                                       {QStringLiteral("after"), snapshot(entry)}});
        }
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("updatedCount"), updated.size()},
                           {QStringLiteral("updatedEntries"), updated}};
    });
}

QJsonObject MealEntryService::deleteMealEntries(const QString& userId, const QJsonArray& ids) {
    auto guard = m_store.lock();
    return m_store.transaction([&] {
        qint64 deleted = 0;
        for (const QJsonValue& id : ids) {
            // The count relies on run() returning the number of affected rows: for an id listed
            // twice, the first delete removes the row and the second finds none, so it adds 1 in
            // total.
            deleted += m_store.prepare("DELETE FROM meal_entries WHERE user_id = ?1 AND id = ?2")
                           .bind(1, userId)
                           .bind(2, id.toString())
                           .run();
        }
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("deletedCount"), deleted}};
    });
}

QJsonObject MealEntryService::verifyMealEntries(const QString& userId, const QJsonArray& ids) {
    auto guard = m_store.lock();
    qint64 verified = 0;
    // The reply's totals cover a single day: that of the first entry found, or today when no id
    // matches. With ids of a Monday and a Tuesday entry, in that order, both are verified but the
    // totals are Monday's.
    QString date = m_store.todayKey();
    bool first = true;
    for (const QJsonValue& id : ids) {
        const std::optional<Entry> entry = entryById(m_store, userId, id.toString());
        if (!entry)
            continue;
        if (first)
            date = entry->date;
        first = false;
        // The condition does not look at the flag, so an entry that was already verified is
        // matched again and is not told apart in verifiedCount.
        verified +=
            m_store.prepare("UPDATE meal_entries SET verified = 1 WHERE user_id = ?1 AND id = ?2")
                .bind(1, userId)
                .bind(2, entry->id)
                .run();
    }
    return {
        {QStringLiteral("verifiedCount"), verified},
        {QStringLiteral("totalsAfter"), eatenTotals(entriesOfDay(m_store, userId, date)).json()},
        {QStringLiteral("targets"), targetsOfDay(m_store, userId, date).json()}};
}

QJsonObject MealEntryService::deleteFirstPlannedEntry(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    QJsonArray deleted;
    for (const Entry& entry : entriesOfDay(m_store, userId, date)) {
        // Eaten entries are passed over; which planned one comes first is decided by the order
        // entriesOfDay returns.
        if (entry.verified)
            continue;
        m_store.prepare("DELETE FROM meal_entries WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, entry.id)
            .run();
        // Here a missing amount is reported as 0 and a missing meal type as an empty string, so
        // the keys are present either way, unlike in loggedEntryJson.
        deleted.append(QJsonObject{{QStringLiteral("id"), entry.id},
                                   {QStringLiteral("foodName"), entry.food.name},
                                   {QStringLiteral("quantityG"), entry.amountG.value_or(0)},
                                   {QStringLiteral("mealType"), entry.mealType.value_or(QString())},
                                   {QStringLiteral("entryDate"), entry.date}});
        // One delete at most, so deletedCount is 0 or 1. A day without planned entries still
        // answers ok, with an empty list.
        break;
    }
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("deletedCount"), deleted.size()},
            {QStringLiteral("deletedEntries"), deleted}};
}

QJsonObject MealEntryService::repeatDay(const QString& userId, const QString& sourceDate,
                                        const QString& targetDate) {
    if (!isDayKey(sourceDate) || !isDayKey(targetDate))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    // Copying a day onto itself would double its entries.
    if (sourceDate == targetDate)
        throw RouteError::toolError(QStringLiteral("same_day"));
    auto guard = m_store.lock();
    return m_store.transaction([&] {
        qint64 copied = 0;
        for (const Entry& entry : entriesOfDay(m_store, userId, sourceDate)) {
            // Each copy gets its own id and is unverified even if the source was eaten. An entry
            // without a meal type becomes a snack, one without an amount stays without. Copies are
            // added to whatever the target day already holds.
            insertEntry(m_store, BackendStore::newId(), userId, targetDate, entry.food.id,
                        entry.mealType.value_or(QStringLiteral("snack")), entry.amountG, false,
                        QStringLiteral("repeat"), std::nullopt);
            ++copied;
        }
        return QJsonObject{{QStringLiteral("copied"), copied},
                           {QStringLiteral("strategy"), QStringLiteral("copy_as_planned")},
                           {QStringLiteral("sourceDate"), sourceDate},
                           {QStringLiteral("targetDate"), targetDate}};
    });
}

} // namespace localbackend
