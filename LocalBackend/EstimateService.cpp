/*
 * Turns a described or photographed meal into a food with nutrition values and a logged entry, in
 * three steps. analyze matches words of the description against a fixed table, propose applies the
 * user's corrections and works out portion totals, an energy check and similar foods, and confirm
 * stores the food and logs one portion of it. No state is kept here between the steps: each reads
 * the meal from its own request body, and propose and confirm run the same range checks through
 * valuesOf. Bad input leaves as a thrown RouteError.
 */
#include "EstimateService.h"

#include "DayRules.h"
#include "DayService.h"
#include "FoodService.h"
#include "MealEntryService.h"
#include "RouteError.h"

#include <QJsonArray>

#include <cmath>

namespace localbackend {

namespace {

// The quantity is the full portion in grams, the other four numbers are per 100 g. The field order
// matters, as the guess table fills it by position: {{}, 350, 6.3, 11.2, 2.1, 88} is 350 g with
// 6.3 g protein, 11.2 g carbs, 2.1 g fat and 88 kcal per 100 g.
struct Values {
    QString name;
    double quantity = 0;
    double protein = 0;
    double carbs = 0;
    double fat = 0;
    double kcal = 0;
};

// Canned guesses by what the text mentions; the last is for anything else.
struct Guess {
    const char* keyword;
    const char* name;
    // The name inside stays empty; analyze takes the guess's own name instead.
    Values values;
    const char* assumption;
};

const Guess kGuesses[] = {
    {"lentil", "Lentil soup", {{}, 350, 6.3, 11.2, 2.1, 88}, "A medium bowl, about 350 g."},
    {"salad", "Mixed salad", {{}, 250, 4.5, 5.2, 6.8, 96}, "A side-dish portion with dressing."},
    {"pasta",
     "Pasta with sauce",
     {{}, 320, 5.8, 24.5, 4.2, 158},
     "A dinner plate of cooked pasta."},
    {"", "Plate of food", {{}, 300, 7.5, 14.0, 6.0, 145}, "A regular dinner plate."},
};

const Guess& guessFor(const QString& text) {
    for (const Guess& guess : kGuesses) {
        // The first match in table order wins, so "lentil salad" gives the soup. An empty keyword
        // is passed over, because every text contains the empty string and such a row would hide
        // those after it.
        if (*guess.keyword && text.contains(QLatin1String(guess.keyword), Qt::CaseInsensitive))
            return guess;
    }
    // The fallback is found by position, so a new keyword row has to go above it.
    return kGuesses[std::size(kGuesses) - 1];
}

// A number of the body within [low, high]; anything else is bad input.
double number(const QJsonObject& body, const char* key, double low, double high) {
    const QJsonValue value = body.value(QLatin1String(key));
    // A missing key reads as undefined and a number sent as a string is not a double, so both are
    // refused. The bounds themselves are allowed.
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < low ||
        value.toDouble() > high)
        throw RouteError::toolError(QStringLiteral("invalid_input"));
    return value.toDouble();
}

// An override when the body carries one within range, else the value.
double corrected(const QJsonObject& body, const char* key, double value, double low, double high) {
    // Presence decides, not the value: an override sent as null or out of range is refused by
    // number() and does not fall back to the base value.
    if (!body.contains(QLatin1String(key)))
        return value;
    return number(body, key, low, high);
}

// The values of a request body, the user's overrides applied.
Values valuesOf(const QJsonObject& body) {
    Values values;
    values.name = body.value(QStringLiteral("name")).toString().trimmed();
    if (values.name.isEmpty())
        throw RouteError::toolError(QStringLiteral("invalid_input"));
    // The inner number() runs before corrected() is entered, so the base value must be valid even
    // when an override replaces it. A fullQuantityG of 300 with an override of 250 gives 250; the
    // override alone fails. The four values below follow the same rule.
    values.quantity =
        corrected(body, "overrideFullQuantityG", number(body, "fullQuantityG", 1, 5000), 1, 5000);
    values.protein =
        corrected(body, "overrideProteinPer100g", number(body, "proteinPer100g", 0, 100), 0, 100);
    values.carbs =
        corrected(body, "overrideCarbsPer100g", number(body, "carbsPer100g", 0, 100), 0, 100);
    values.fat = corrected(body, "overrideFatPer100g", number(body, "fatPer100g", 0, 100), 0, 100);
    values.kcal =
        corrected(body, "overrideKcalPer100g", number(body, "kcalPer100g", 0, 900), 0, 900);
    return values;
}

double tenth(double value) {
    return std::round(value * 10) / 10;
}

// Scales the per-100 g values, then rounds each to a tenth. Factor 1 keeps them per 100 g; for a
// portion it is grams / 100, so 350 g at 88 kcal gives 3.5 * 88 = 308 kcal.
QJsonObject macroSet(const Values& values, double factor) {
    return {{QStringLiteral("kcal"), tenth(values.kcal * factor)},
            {QStringLiteral("proteinG"), tenth(values.protein * factor)},
            {QStringLiteral("carbsG"), tenth(values.carbs * factor)},
            {QStringLiteral("fatG"), tenth(values.fat * factor)}};
}

} // namespace

EstimateService::EstimateService(DayService& days, FoodService& foods, MealEntryService& entries)
    : m_days(days)
    , m_foods(foods)
    , m_entries(entries) {}

QJsonObject EstimateService::analyze(const QString&, const QJsonObject& body) {
    const QString description = body.value(QStringLiteral("description")).toString().trimmed();
    const bool photo = !body.value(QStringLiteral("imageKey")).toString().isEmpty();
    // A photo alone is enough. Its description is then empty, so the guess is the table's last
    // row, with low confidence.
    if ((description.isEmpty() && !photo) ||
        description.contains(QLatin1String("unreadable"), Qt::CaseInsensitive))
        throw RouteError::toolError(QStringLiteral("analysis_failed"));
    const Guess& guess = guessFor(description);
    QString name = body.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty())
        name = QString::fromUtf8(guess.name);
    return {
        {QStringLiteral("ok"), true},
        {QStringLiteral("name"), name},
        {QStringLiteral("fullQuantityG"), guess.values.quantity},
        {QStringLiteral("proteinPer100g"), guess.values.protein},
        {QStringLiteral("carbsPer100g"), guess.values.carbs},
        {QStringLiteral("fatPer100g"), guess.values.fat},
        {QStringLiteral("kcalPer100g"), guess.values.kcal},
        {QStringLiteral("assumptions"), QJsonArray{QString::fromUtf8(guess.assumption)}},
        {QStringLiteral("confidence"), photo ? QStringLiteral("low") : QStringLiteral("medium")}};
}

QJsonObject EstimateService::propose(const QString& userId, const QJsonObject& body) {
    if (body.value(QStringLiteral("name"))
            .toString()
            .contains(QLatin1String("no targets"), Qt::CaseInsensitive))
        throw RouteError::toolError(QStringLiteral("no_targets_set"));
    const Values values = valuesOf(body);

    QJsonArray assumptions = body.value(QStringLiteral("assumptions")).toArray();
    const QString note = body.value(QStringLiteral("correctionNote")).toString().trimmed();
    if (!note.isEmpty())
        assumptions.append(QStringLiteral("You said: %1").arg(note));

    QString weightSource = QStringLiteral("estimated");
    // The order sets the precedence: a measured weight beats an override. Without either, the
    // weight counts as the user's own when the body has neither a picture nor a description.
    if (body.contains(QStringLiteral("measuredGrams")))
        weightSource = QStringLiteral("measured");
    else if (body.contains(QStringLiteral("overrideFullQuantityG")) ||
             (!body.value(QStringLiteral("pictureTaken")).toBool() &&
              !body.contains(QStringLiteral("description"))))
        weightSource = QStringLiteral("user_stated");

    QJsonObject proposal{
        {QStringLiteral("ok"), true},
        {QStringLiteral("name"), values.name},
        {QStringLiteral("fullQuantityG"), values.quantity},
        {QStringLiteral("per100g"), macroSet(values, 1)},
        {QStringLiteral("fullPortion"), macroSet(values, values.quantity / 100)},
        {QStringLiteral("confidence"), body.value(QStringLiteral("pictureTaken")).toBool()
                                           ? QStringLiteral("low")
                                           : QStringLiteral("medium")},
        {QStringLiteral("assumptions"), assumptions},
        {QStringLiteral("weightSource"), weightSource}};

    // Energy from the macros against the stated energy: a note past 15 %.
    const double computed = 4 * values.protein + 4 * values.carbs + 9 * values.fat;
    // The stated energy is the divisor, so zero skips the check. With 7.5 g protein, 14 g carbs
    // and 6 g fat the macros give 140 kcal; against a stated 120 that is 16.7 % off and adds the
    // note. For 300 g it reports 420 against 360.
    if (values.kcal > 0) {
        const double deviation = std::abs(computed - values.kcal) / values.kcal * 100;
        if (deviation > 15)
            proposal.insert(
                QStringLiteral("kcalBalanceWarning"),
                QJsonObject{{QStringLiteral("computed"), tenth(computed * values.quantity / 100)},
                            {QStringLiteral("stated"), tenth(values.kcal * values.quantity / 100)},
                            {QStringLiteral("deviationPct"), tenth(deviation)}});
    }

    // Foods the user can already log under that name.
    QJsonArray duplicates;
    const QJsonArray found =
        m_foods.searchFoods(userId, values.name).value(QStringLiteral("results")).toArray();
    for (const QJsonValue& value : found) {
        const QJsonObject food = value.toObject();
        QJsonObject candidate{{QStringLiteral("id"), food.value(QStringLiteral("id"))},
                              {QStringLiteral("name"), food.value(QStringLiteral("name"))}};
        if (food.contains(QStringLiteral("brand")))
            candidate.insert(QStringLiteral("brand"), food.value(QStringLiteral("brand")));
        duplicates.append(candidate);
        // Keeps the first three in the order the search returned them.
        if (duplicates.size() == 3)
            break;
    }
    proposal.insert(QStringLiteral("dupCandidates"), duplicates);
    return proposal;
}

QJsonObject EstimateService::confirm(const QString& userId, const QJsonObject& body) {
    // A missing or non-boolean flag reads as false, so only a JSON true passes.
    if (!body.value(QStringLiteral("estimateAccepted")).toBool())
        throw RouteError::toolError(QStringLiteral("invalid_input"));
    const Values values = valuesOf(body);
    const QString mealType = body.value(QStringLiteral("mealType")).toString();
    if (!dayrules::mealTypes().contains(mealType))
        throw RouteError::toolError(QStringLiteral("invalid_input"));
    const QString date = body.contains(QStringLiteral("date"))
                             ? body.value(QStringLiteral("date")).toString()
                             : m_days.todayKey();
    if (!dayrules::isDayKey(date))
        throw RouteError::toolError(QStringLiteral("invalid_input"));
    // The input checks above come first, so a bad meal type or date is refused before a food is
    // added. The food must exist before the entry, which refers to it by id.
    const QString foodId = m_foods.addFood(userId, values.name, macroSet(values, 1));
    const QJsonObject added = m_entries.addMealEntries(
        userId,
        QJsonArray{QJsonObject{{QStringLiteral("foodId"), foodId},
                               {QStringLiteral("mealType"), mealType},
                               {QStringLiteral("amountG"), values.quantity}}},
        date, true, QStringLiteral("estimate"));
    return {{QStringLiteral("foodId"), foodId},
            {QStringLiteral("foodName"), values.name},
            {QStringLiteral("created"), true},
            {QStringLiteral("entryId"), added.value(QStringLiteral("ids")).toArray().at(0)},
            {QStringLiteral("date"), date}};
}

} // namespace localbackend
