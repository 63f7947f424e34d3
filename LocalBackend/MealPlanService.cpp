#include "MealPlanService.h"

#include "BackendStore.h"
#include "DayRules.h"
#include "DayService.h"
#include "DayStructureService.h"
#include "RouteError.h"

#include <QJsonArray>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace localbackend {

using namespace dayrules;

MealPlanService::MealPlanService(BackendStore& store, DayStructureService& structure,
                                 DayService& days)
    : m_store(store)
    , m_structure(structure)
    , m_days(days) {}

namespace {

// How far the plan's totals lie from its targets, in percent of each target
// (positive when over); a nutrient without a target above zero has none.
QJsonObject deltaPct(const QJsonObject& totals, const QJsonObject& targets) {
    QJsonObject delta;
    const std::pair<const char*, const char*> keys[] = {
        {"kcal", "kcal"}, {"protein", "proteinG"}, {"carbs", "carbsG"}, {"fat", "fatG"}};
    for (const auto& [name, key] : keys) {
        const double target = targets.value(QLatin1String(key)).toDouble();
        if (target > 0)
            delta.insert(
                QLatin1String(name),
                round1((totals.value(QLatin1String(key)).toDouble() - target) / target * 100));
    }
    return delta;
}

} // namespace

QJsonObject MealPlanService::proposeMealPlan(const QString& userId, const QString& date,
                                             const QJsonArray& meals, const QJsonObject& against) {
    auto guard = m_store.lock();
    Macros totals;
    QMap<QString, Macros> perMeal;
    QJsonArray planned;
    for (const QJsonValue& value : meals) {
        const QJsonObject meal = value.toObject();
        const std::optional<Food> food =
            foodById(m_store, meal.value(QStringLiteral("foodId")).toString());
        if (!food)
            throw RouteError::toolError(QStringLiteral("food_not_found"));
        const double amountG = meal.value(QStringLiteral("amountG")).toDouble();
        const QString mealType = meal.value(QStringLiteral("mealType")).toString();
        const Macros macros = food->forAmount(amountG);
        totals += macros;
        perMeal[mealType] += macros;
        // A meal may name its household measure ("2 slices") and a pin.
        QJsonObject item{
            {QStringLiteral("mealType"), mealType},
            {QStringLiteral("foodId"), food->id},
            {QStringLiteral("foodName"), food->name},
            {QStringLiteral("quantity"), meal.value(QStringLiteral("quantity")).toDouble(amountG)},
            {QStringLiteral("unit"),
             meal.value(QStringLiteral("unit")).toString(QStringLiteral("g"))},
            {QStringLiteral("amountG"), amountG},
            {QStringLiteral("macros"), macros.json()}};
        if (meal.contains(QStringLiteral("pinned")))
            item.insert(QStringLiteral("pinned"), meal.value(QStringLiteral("pinned")).toBool());
        planned.append(item);
    }
    QJsonObject mealTotals;
    for (auto it = perMeal.cbegin(); it != perMeal.cend(); ++it)
        mealTotals.insert(it.key(), it.value().json());
    QJsonObject targets = against;
    if (targets.isEmpty()) {
        // The kilocalories left as the day counts them: whole target less
        // whole eaten.
        const Macros day = targetsOfDay(m_store, userId, date);
        const Macros eaten = eatenTotals(entriesOfDay(m_store, userId, date));
        targets =
            Macros{double(std::llround(day.kcal) - std::llround(eaten.kcal)),
                   day.proteinG - eaten.proteinG, day.carbsG - eaten.carbsG, day.fatG - eaten.fatG}
                .json();
    }
    const QJsonObject totalsJson = totals.json();
    return {{QStringLiteral("totals"), totalsJson},
            {QStringLiteral("targets"), targets},
            {QStringLiteral("deltaPct"), deltaPct(totalsJson, targets)},
            {QStringLiteral("mealTotals"), mealTotals},
            {QStringLiteral("meals"), planned}};
}

QJsonObject MealPlanService::proposePortions(const QString& userId, const QString& date,
                                             const QString& mealType) {
    if (!isDayKey(date))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    auto guard = m_store.lock();
    const Macros targets = targetsOfDay(m_store, userId, date);
    if (!(targets.kcal > 0))
        throw RouteError::toolError(QStringLiteral("analysis_failed"));
    const QList<Entry> entries = entriesOfDay(m_store, userId, date);
    double planned = 0;
    QList<const Entry*> unsized;
    for (const Entry& entry : entries) {
        planned += entry.macros().kcal;
        if (!entry.amountG && entry.mealType &&
            entry.mealType->trimmed().compare(mealType.trimmed(), Qt::CaseInsensitive) == 0)
            unsized.append(&entry);
    }
    const double open = targets.kcal - planned;
    const double budget = std::max(100.0, open / 3);
    QJsonArray proposals;
    for (const Entry* entry : unsized) {
        const double share = budget / unsized.size();
        const double grams = entry->food.kcal > 0 ? share / entry->food.kcal * 100 : 100;
        proposals.append(QJsonObject{{QStringLiteral("entryId"), entry->id},
                                     {QStringLiteral("amountG"), std::round(grams * 10) / 10}});
    }
    return {{QStringLiteral("proposals"), proposals}, {QStringLiteral("feasible"), open > 0}};
}

QJsonObject MealPlanService::commitMealPlan(const QString& userId, const QString& planDate,
                                            const QJsonArray& meals, bool verified) {
    if (!isDayKey(planDate))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    if (meals.isEmpty())
        throw RouteError::toolError(QStringLiteral("empty_plan"));
    auto guard = m_store.lock();
    return m_store.transaction([&] {
        const QString planId = BackendStore::newId();
        m_store
            .prepare("INSERT INTO meal_plans(id, user_id, date, created_at) VALUES(?1, ?2, ?3, ?4)")
            .bind(1, planId)
            .bind(2, userId)
            .bind(3, planDate)
            .bind(4, m_store.now().toUTC().toString(Qt::ISODate))
            .run();
        // Saving a plan again, or a plan that overlaps the day, must not
        // double the day: a meal that already has something eaten stays as
        // it is, and a food already planned (not yet eaten) for a meal is
        // taken over with the plan's amount instead of added a second time.
        // A meal whose slot the user skipped that day takes nothing: the
        // slot stays skipped and nothing of the plan counts there.
        const QList<Entry> existing = entriesOfDay(m_store, userId, planDate);
        const QSet<QString> closedMeals =
            dayrules::closedMealTypes(m_store, m_structure, userId, planDate);
        QSet<QString> takenOver;
        QSet<QString> plannedMeals;
        QJsonArray entryIds;
        for (const QJsonValue& value : meals) {
            const EntryInput meal = entryInput(m_store, userId, value.toObject());
            if (closedMeals.contains(meal.mealType))
                continue;
            plannedMeals.insert(meal.mealType);
            std::optional<QString> plannedId;
            for (const Entry& entry : existing) {
                if (!entry.verified && entry.mealType == meal.mealType &&
                    entry.food.id == meal.foodId && !takenOver.contains(entry.id)) {
                    plannedId = entry.id;
                    break;
                }
            }
            if (plannedId) {
                takenOver.insert(*plannedId);
                m_store
                    .prepare("UPDATE meal_entries SET amount_g = ?1, plan_id = ?2, verified = ?3 "
                             "WHERE user_id = ?4 AND id = ?5")
                    .bind(1, meal.amountG)
                    .bind(2, planId)
                    .bind(3, verified)
                    .bind(4, userId)
                    .bind(5, *plannedId)
                    .run();
                entryIds.append(*plannedId);
                continue;
            }
            const QString id = BackendStore::newId();
            insertEntry(m_store, id, userId, planDate, meal.foodId, meal.mealType, meal.amountG,
                        verified, QStringLiteral("plan"), planId);
            entryIds.append(id);
        }
        // The new plan of a meal supersedes an earlier saved plan there: a
        // food of that plan still open that the new one leaves out goes, so
        // that marking the new plan eaten leaves the meal with nothing open.
        // Foods the user put there outside a plan stay.
        for (const Entry& entry : existing) {
            if (!entry.verified && entry.mealType && plannedMeals.contains(*entry.mealType) &&
                !takenOver.contains(entry.id))
                m_store
                    .prepare("DELETE FROM meal_entries WHERE user_id = ?1 AND id = ?2 AND "
                             "plan_id IS NOT NULL")
                    .bind(1, userId)
                    .bind(2, entry.id)
                    .run();
        }
        return QJsonObject{{QStringLiteral("planId"), planId},
                           {QStringLiteral("entryCount"), entryIds.size()},
                           {QStringLiteral("entryIds"), entryIds}};
    });
}

QJsonObject MealPlanService::mealPlan(const QString& userId, const QString& date) {
    const QJsonObject state = m_days.dayState(userId, date);
    QJsonObject plan = state.value(QStringLiteral("plan")).toObject();
    plan.insert(QStringLiteral("targets"), state.value(QStringLiteral("targets")));
    // A meal the user skipped plans nothing: what was planned there before
    // the skip is left out (and comes back with an undo), with its share of
    // the totals. A skipped meal has nothing eaten, or it would not read
    // skipped.
    QSet<QString> skippedMeals;
    for (const QJsonValue& slot : state.value(QStringLiteral("slots")).toArray()) {
        if (slot[QStringLiteral("state")].toString() == QLatin1String("skipped") &&
            slot.toObject().contains(QStringLiteral("mealType")))
            skippedMeals.insert(slot[QStringLiteral("mealType")].toString());
    }
    if (!skippedMeals.isEmpty()) {
        const auto macrosOf = [](const QJsonObject& entry) {
            const QJsonObject food = entry.value(QStringLiteral("food")).toObject();
            const double f = entry.value(QStringLiteral("amountG")).toDouble() / 100;
            return Macros{food.value(QStringLiteral("kcalPer100g")).toDouble() * f,
                          food.value(QStringLiteral("proteinG")).toDouble() * f,
                          food.value(QStringLiteral("carbsG")).toDouble() * f,
                          food.value(QStringLiteral("fatG")).toDouble() * f};
        };
        QJsonArray kept;
        Macros totals;
        Macros unverified;
        for (const QJsonValue& value : plan.value(QStringLiteral("entries")).toArray()) {
            const QJsonObject entry = value.toObject();
            const bool verified = entry.value(QStringLiteral("verified")).toBool();
            if (!verified &&
                skippedMeals.contains(entry.value(QStringLiteral("mealType")).toString()))
                continue;
            kept.append(entry);
            totals += macrosOf(entry);
            if (!verified)
                unverified += macrosOf(entry);
        }
        QJsonArray breakdown;
        for (const QJsonValue& value : plan.value(QStringLiteral("mealBreakdown")).toArray()) {
            QJsonObject meal = value.toObject();
            if (skippedMeals.contains(meal.value(QStringLiteral("mealType")).toString())) {
                for (const char* key : {"plannedKcal", "plannedP", "plannedC", "plannedF"})
                    meal.insert(QLatin1String(key), 0.0);
            }
            breakdown.append(meal);
        }
        plan.insert(QStringLiteral("entries"), kept);
        plan.insert(QStringLiteral("mealBreakdown"), breakdown);
        plan.insert(QStringLiteral("totals"), totals.json());
        plan.remove(QStringLiteral("unverifiedTotals"));
        if (unverified.kcal + unverified.proteinG > 0)
            plan.insert(QStringLiteral("unverifiedTotals"), unverified.json());
    }
    // What is still planned (not yet eaten) is what the reply calls planned;
    // a day with nothing left to eat plans nothing.
    if (!plan.contains(QStringLiteral("unverifiedTotals")))
        plan.insert(QStringLiteral("unverifiedTotals"), Macros().json());
    return plan;
}

QSet<QString> MealPlanService::closedMealTypes(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    return dayrules::closedMealTypes(m_store, m_structure, userId, date);
}

} // namespace localbackend
