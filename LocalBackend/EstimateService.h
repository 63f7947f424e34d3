#pragma once

#include <QJsonObject>
#include <QString>

namespace localbackend {

class DayService;
class FoodService;
class MealEntryService;

// Food estimates for foods the catalogue lacks: a canned analysis of a
// description or a photo, a proposal worked out from the numbers given (with
// the user's corrections, possible duplicates and a calorie-balance note),
// and the confirmation, which adds the food and logs it. Refusals are tool
// errors in the envelope.
class EstimateService {
public:
    EstimateService(DayService& days, FoodService& foods, MealEntryService& entries);

    // {description?, imageKey?, name?}. A description holding "unreadable" is
    // refused with "analysis_failed"; so is a request with neither a
    // description nor a photo.
    QJsonObject analyze(const QString& userId, const QJsonObject& body);
    // The estimate request body. A name holding "no targets" is refused with
    // "no_targets_set" (an account without macro targets); numbers that are
    // missing or out of range with "invalid_input".
    QJsonObject propose(const QString& userId, const QJsonObject& body);
    // The same body with estimateAccepted, mealType and date: adds the food
    // with the corrected values and logs the full portion.
    QJsonObject confirm(const QString& userId, const QJsonObject& body);

private:
    DayService& m_days;
    FoodService& m_foods;
    MealEntryService& m_entries;
};

} // namespace localbackend
