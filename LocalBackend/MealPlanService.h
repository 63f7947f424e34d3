#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace localbackend {

class BackendStore;
class DayService;
class DayStructureService;

// The user's meal plans: proposing one from chosen foods, sizing the open
// portions of a meal, saving a plan into the day, and the day's plan as the
// assistant reports it. Refusals are thrown as RouteError tool errors.
class MealPlanService {
public:
    MealPlanService(BackendStore& store, DayStructureService& structure, DayService& days);

    // A plan built from the given meals ({foodId, mealType, amountG}) with the
    // catalogue's names and macros, the plan's totals, the numbers it is
    // measured against as its `targets` (`against`, {kcal, proteinG, carbsG,
    // fatG}; when empty, what is left of the day's targets after what is
    // already eaten, so that the targets minus the plan's totals is what
    // would remain after eating it) and its totals' deltas to those targets
    // in percent.
    QJsonObject proposeMealPlan(const QString& userId, const QString& date, const QJsonArray& meals,
                                const QJsonObject& against = {});
    // Portions for the entries of one meal that have no amount yet: a third
    // of the day's calories still open (at least 100 kcal) shared equally
    // among them; not feasible when the day has no calories left. Refused
    // with "analysis_failed" when the day has no calorie target.
    QJsonObject proposePortions(const QString& userId, const QString& date,
                                const QString& mealType);
    QJsonObject commitMealPlan(const QString& userId, const QString& planDate,
                               const QJsonArray& meals, bool verified);
    // The day's plan as the getMealPlan tool reports it.
    QJsonObject mealPlan(const QString& userId, const QString& date);
    // The meals of the day a plan can no longer fill (see
    // dayrules::closedMealTypes): a plan proposes only the other meals.
    QSet<QString> closedMealTypes(const QString& userId, const QString& date);

private:
    BackendStore& m_store;
    DayStructureService& m_structure;
    DayService& m_days;
};

} // namespace localbackend
