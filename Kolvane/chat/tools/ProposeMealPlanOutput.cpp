/*
 * Turns a tool's JSON answer into a day plan, or into nothing. fromToolOutput converts the value
 * to Qt JSON, then readPlan walks it with helpers that throw DecodingError at the first bad
 * member; the exception is caught in one place, logged by place and kind, and the half-read plan
 * is dropped. The percent deltas are read apart from this, without throwing. Meal ids are built
 * from the finished items, with shortestDoubleText for the grams.
 */
#include "chat/tools/ProposeMealPlanOutput.h"

#include "chat/tools/ToolJson.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include <charconv>

Q_LOGGING_CATEGORY(lcProposeMealPlan, "com.kolvane.app.ProposeMealPlan")

namespace {

using Plan = ProposeMealPlanOutput;

// The four numbers are required wherever this is used: totals, targets, meal totals and a meal's
// own macros.
Plan::Macros readMacros(const JsonReader& json) {
    return {json.read<double>(QStringLiteral("kcal")),
            json.read<double>(QStringLiteral("proteinG")),
            json.read<double>(QStringLiteral("carbsG")), json.read<double>(QStringLiteral("fatG"))};
}

// A text such as "12" is not a double here and gives nothing, as does a missing key, whose
// undefined value fails the same test.
std::optional<double> numberMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// Never fails: an object gives the numbers it holds, a lone number the kcal
// delta, anything else a delta without values.
Plan::DeltaPct readDelta(const QJsonValue& value) {
    Plan::DeltaPct delta;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        delta.kcal = numberMember(object, "kcal");
        delta.protein = numberMember(object, "protein");
        delta.carbs = numberMember(object, "carbs");
        delta.fat = numberMember(object, "fat");
    } else if (value.isDouble()) {
        delta.kcal = value.toDouble();
    }
    return delta;
}

Plan::Meal readMeal(const JsonReader& json) {
    Plan::Meal meal;
    meal.mealType = json.readIfPresent<QString>(QStringLiteral("mealType"));
    meal.foodId = json.readIfPresent<QString>(QStringLiteral("foodId"));
    meal.foodName = json.read<QString>(QStringLiteral("foodName"));
    meal.quantity = json.read<double>(QStringLiteral("quantity"));
    meal.unit = json.read<QString>(QStringLiteral("unit"));
    meal.amountG = json.read<double>(QStringLiteral("amountG"));
    meal.pinned = json.readIfPresent<bool>(QStringLiteral("pinned"));
    // Macros may be left out, but when given they need their four numbers, or the meal and with it
    // the plan fails.
    if (const auto macros = json.memberIfPresent(QStringLiteral("macros")))
        meal.macros = readMacros(*macros);
    meal.micros = json.readIfPresent<QMap<QString, double>>(QStringLiteral("micros"));
    return meal;
}

Plan readPlan(const JsonReader& json) {
    Plan plan;
    const JsonReader totals = json.member(QStringLiteral("totals"));
    // Tested before readMacros so that a null is logged as a value not found at the path of totals
    // itself.
    if (totals.isNull())
        throw DecodingError::valueNotFound(QStringLiteral("Macros"), totals.codingPath(),
                                           QStringLiteral("Expected an object but found null."));
    plan.totals = readMacros(totals);
    if (const auto targets = json.memberIfPresent(QStringLiteral("targets")))
        plan.targets = readMacros(*targets);
    if (const auto delta = json.memberIfPresent(QStringLiteral("deltaPct")))
        plan.deltaPct = readDelta(delta->value());
    if (const auto mealTotals = json.memberIfPresent(QStringLiteral("mealTotals"))) {
        if (!mealTotals->isObject())
            throw DecodingError::typeMismatch(QStringLiteral("Dictionary"),
                                              mealTotals->codingPath(),
                                              QStringLiteral("Expected an object."));
        QMap<QString, Plan::Macros> totals;
        // Keys are kept as the answer gives them, with no check against known meal types; an
        // incomplete entry fails the plan.
        for (const QString& key : mealTotals->keys())
            totals.insert(key, readMacros(mealTotals->member(key)));
        plan.mealTotals = totals;
    }
    const JsonReader meals = json.member(QStringLiteral("meals"));
    // Null and wrong type are told apart so the log says which it was; an empty array passes and
    // gives a plan without meals.
    if (meals.isNull())
        throw DecodingError::valueNotFound(QStringLiteral("Array"), meals.codingPath(),
                                           QStringLiteral("Expected an array but found null."));
    if (!meals.isArray())
        throw DecodingError::typeMismatch(QStringLiteral("Array"), meals.codingPath(),
                                          QStringLiteral("Expected an array."));
    for (const JsonReader& meal : meals.elements())
        plan.meals.append(readMeal(meal));
    return plan;
}

QString kindText(DecodingError::Kind kind) {
    switch (kind) {
    case DecodingError::Kind::typeMismatch:
        return QStringLiteral("type mismatch");
    case DecodingError::Kind::valueNotFound:
        return QStringLiteral("value not found");
    case DecodingError::Kind::keyNotFound:
        return QStringLiteral("key not found");
    case DecodingError::Kind::dataCorrupted:
        break;
    }
    return QStringLiteral("data corrupted");
}

// The log names where the read failed and what it expected; the output holds
// health data, so none of its values reach the log.
void logFailure(const DecodingError& error, const QString& callId) {
    if (!callId.isEmpty()) {
        static QMutex mutex;
        static QSet<QString> logged;
        // One lock spans the lookup and the insert, so two threads failing on the same call cannot
        // both log; it is released before the message is written. Without a callId nothing is
        // remembered and the failure is logged every time.
        const QMutexLocker lock(&mutex);
        if (logged.contains(callId))
            return;
        logged.insert(callId);
    }
    const QString text =
        QStringLiteral("%1 (%2) at %3")
            .arg(kindText(error.kind()), error.subject(), codingPathText(error.codingPath()));
    qCCritical(lcProposeMealPlan, "decode failed: %s", qUtf8Printable(text));
}

} // namespace

QString shortestDoubleText(double value) {
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // space here.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // to_chars picks the shorter of plain and exponent form: 120 gives "120" and becomes "120.0",
    // while 100000 gives "1e+05" and stays. A dot, an exponent, inf or nan rules out the suffix.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

// A missing meal type leaves an empty first part, so 50 g of food "abc" gives "-abc-50.0".
QString ProposeMealPlanOutput::Meal::id() const {
    return mealType.value_or(QString()) + QLatin1Char('-') + foodId.value_or(foodName) +
           QLatin1Char('-') + shortestDoubleText(amountG);
}

std::optional<ProposeMealPlanOutput> ProposeMealPlanOutput::fromToolOutput(const JSONValue& output,
                                                                           const QString& callId) {
    QJsonValue json;
    try {
        json = output.toJson();
    } catch (const EncodingError&) {
        return std::nullopt; // nothing to log: the value cannot be written
    }
    try {
        const JsonReader reader(json);
        if (!json.isObject())
            throw DecodingError::typeMismatch(QStringLiteral("Dictionary"), reader.codingPath(),
                                              QStringLiteral("Expected an object."));
        return readPlan(reader);
    } catch (const DecodingError& error) {
        logFailure(error, callId);
        return std::nullopt;
    }
}
