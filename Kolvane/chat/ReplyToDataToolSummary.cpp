/*
 * Builds the caption and one-line quote that a reply to a tool result shows, from the tool's name
 * and its JSON input and output. toolSummary flattens both values into maps, walks a chain of
 * exact name comparisons and fills the texts through the small lookup helpers. Those helpers treat
 * a missing key and a value of the wrong type alike, so an odd result leads to a fallback text or
 * a zero count rather than an error. A name that matches no branch ends in humanizedToolName.
 * Nothing is kept between calls.
 */
#include "chat/ReplyToData.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {

// Looks texts up under the context "ReplyToData", the same one countPhrase names; a translation
// filed under another context would not be found.
QString tr(const char* text) {
    return QCoreApplication::translate("ReplyToData", text);
}

// A missing value and one that is not an object both give an empty map, so callers look keys up
// without checking first and simply miss.
QMap<QString, JSONValue> objectOf(const std::optional<JSONValue>& value) {
    if (!value || value->kind() != JSONValue::Kind::object)
        return {};
    return value->toObject();
}

// An empty string counts as present and is returned as such. value_or does not replace it, so
// callers that want a fallback for it test isEmpty themselves.
std::optional<QString> textAt(const QMap<QString, JSONValue>& object, const QString& key) {
    const auto found = object.constFind(key);
    if (found == object.cend() || found->kind() != JSONValue::Kind::string)
        return std::nullopt;
    return found->toString();
}

// A number as a signed 64-bit integer, truncated toward zero; a value that is
// not finite or does not fit counts as absent.
std::optional<qint64> integerAt(const QMap<QString, JSONValue>& object, const QString& key) {
    const auto found = object.constFind(key);
    if (found == object.cend() || found->kind() != JSONValue::Kind::number)
        return std::nullopt;
    // Drops the fraction: 412.9 becomes 412 and -3.7 becomes -3. NaN and infinity pass through
    // unchanged and are caught by the next test.
    const double value = std::trunc(found->toNumber());
    // The constant is 2^63 as a double. The upper bound is excluded because the largest qint64 is
    // 2^63 - 1, while -2^63 itself still fits. The test must come before the cast, which is
    // undefined for a value out of range.
    if (!std::isfinite(value) || value >= 9.2233720368547758e18 || value < -9.2233720368547758e18)
        return std::nullopt;
    return static_cast<qint64>(value);
}

// Reads a number one level down, such as "kcal" within "totals"; a miss at either level gives
// nothing.
std::optional<qint64> integerInside(const QMap<QString, JSONValue>& object, const QString& outer,
                                    const QString& key) {
    const auto found = object.constFind(outer);
    if (found == object.cend() || found->kind() != JSONValue::Kind::object)
        return std::nullopt;
    return integerAt(found->toObject(), key);
}

// A missing array counts as 0, so the caller cannot tell it from an empty one.
qint64 countOf(const QMap<QString, JSONValue>& object, const QString& key) {
    const auto found = object.constFind(key);
    if (found == object.cend() || found->kind() != JSONValue::Kind::array)
        return 0;
    return found->toArray().size();
}

// With 3, 1850 and "meals" this reads "3 meals, 1850 kcal", and without a kcal value "3 meals".
// Presence decides, not the amount: a kcal of 0 is still shown.
QString countPhrase(qint64 count, std::optional<qint64> kcal, const QString& word) {
    if (!kcal)
        return QCoreApplication::translate("ReplyToData", "%1 %2").arg(count).arg(word);
    return QCoreApplication::translate("ReplyToData", "%1 %2, %3 kcal")
        .arg(count)
        .arg(word)
        .arg(*kcal);
}

} // namespace

// Puts a space before each capital, lowers the whole text, then raises its first letter. A run of
// capitals is split letter by letter: "scanQRCode" reads "Scan q r code".
QString ReplyToData::humanizedToolName(const QString& name) {
    QString spaced;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // The first character gets no space, so a name that starts with a capital does not start
        // with a blank.
        if (i > 0 && name.at(i).isUpper())
            spaced.append(QLatin1Char(' '));
        spaced.append(name.at(i));
    }
    QString lower = spaced.toLower();
    // Guards the access to the first character below, which needs a text that is not empty.
    if (lower.isEmpty())
        return name;
    lower[0] = lower.at(0).toUpper();
    return lower;
}

ReplyToData::ToolSummary ReplyToData::toolSummary(const QString& toolName,
                                                  const std::optional<JSONValue>& input,
                                                  const std::optional<JSONValue>& output) {
    const QMap<QString, JSONValue> out = objectOf(output);
    const QMap<QString, JSONValue> in = objectOf(input);
    const QString name = QStringLiteral("name");
    const QString kcal = QStringLiteral("kcal");
    // The nested total wins over a top-level "kcal", even when it is 0: totals of 0 beside a
    // "kcal" of 900 give 0.
    const auto totalsKcal = [&] {
        auto value = integerInside(out, QStringLiteral("totals"), kcal);
        return value ? value : integerAt(out, kcal);
    };
    const auto targetsKcal = [&] {
        auto value = integerInside(out, QStringLiteral("targets"), kcal);
        return value ? value : integerAt(out, kcal);
    };
    // The name in the result goes before the one the call was made with; the input only helps when
    // the result has no text there.
    const auto outputOrInputName = [&] {
        auto value = textAt(out, name);
        return value ? value : textAt(in, name);
    };

    // Reads the kcal only from within "totals", without the top-level fallback of totalsKcal.
    if (toolName == QLatin1String("proposeMealPlan"))
        return {tr("Meal plan"), countPhrase(countOf(out, QStringLiteral("meals")),
                                             integerInside(out, QStringLiteral("totals"), kcal),
                                             QStringLiteral("meals"))};
    if (toolName == QLatin1String("commitMealPlan"))
        return {tr("Saved plan"),
                tr("Saved plan with %1 entries")
                    .arg(integerAt(out, QStringLiteral("entryCount")).value_or(0))};
    if (toolName == QLatin1String("getMealPlan"))
        return {tr("Day summary"), countPhrase(countOf(out, QStringLiteral("entries")),
                                               integerInside(out, QStringLiteral("totals"), kcal),
                                               QStringLiteral("entries"))};
    if (toolName == QLatin1String("getTodayTotals")) {
        // Without a total the quote repeats the label.
        const auto value = totalsKcal();
        return {tr("Today totals"), value ? tr("%1 kcal so far").arg(*value) : tr("Today totals")};
    }
    if (toolName == QLatin1String("addMealEntries")) {
        // The reported number wins over the length of the list, even when it is 0; the list is
        // counted only when the number is missing or unusable.
        const auto created = integerAt(out, QStringLiteral("createdCount"));
        return {tr("Logged"),
                tr("Logged %1 entries")
                    .arg(created ? *created : countOf(out, QStringLiteral("entries")))};
    }
    if (toolName == QLatin1String("updateMealEntries"))
        return {tr("Updated entries"),
                tr("Updated %1 entries").arg(countOf(out, QStringLiteral("entries")))};
    if (toolName == QLatin1String("deleteMealEntries")) {
        const auto deleted = integerAt(out, QStringLiteral("deletedCount"));
        return {
            tr("Deleted entries"),
            tr("Deleted %1 entries").arg(deleted ? *deleted : countOf(out, QStringLiteral("ids")))};
    }
    if (toolName == QLatin1String("verifyMealEntries"))
        return {tr("Eaten"),
                tr("Marked %1 items eaten").arg(countOf(out, QStringLiteral("entries")))};
    if (toolName == QLatin1String("searchFoods")) {
        const qint64 count = countOf(out, QStringLiteral("results"));
        // A missing, mistyped or empty query all end up empty here, which selects the text without
        // "for". Otherwise the query is inserted last, so a "%1" inside it is not taken for the
        // place of the count.
        const QString query = textAt(in, QStringLiteral("query")).value_or(QString());
        return {tr("Search results"), query.isEmpty()
                                          ? tr("%1 results").arg(count)
                                          : tr("%1 results for %2").arg(count).arg(query)};
    }
    if (toolName == QLatin1String("lookupUsdaFood"))
        return {tr("USDA lookup"),
                tr("%1 USDA results").arg(countOf(out, QStringLiteral("results")))};
    if (toolName == QLatin1String("proposeFoodAdd"))
        return {tr("Proposed food"),
                tr("Add %1 to catalog").arg(outputOrInputName().value_or(tr("new food")))};
    if (toolName == QLatin1String("confirmFoodAdd"))
        return {tr("New food"),
                tr("%1 added to catalog").arg(outputOrInputName().value_or(tr("new food")))};
    if (toolName == QLatin1String("updateFood")) {
        const QString food = outputOrInputName().value_or(QString());
        return {tr("Updated food"),
                food.isEmpty() ? tr("Updated food") : tr("Updated %1").arg(food)};
    }
    // Takes the name from the output alone, unlike updateFood, which also tries the input.
    if (toolName == QLatin1String("deactivateFood")) {
        const QString food = textAt(out, name).value_or(QString());
        return {tr("Removed food"),
                food.isEmpty() ? tr("Removed food") : tr("Removed %1").arg(food)};
    }
    // Both tools share the label and the kcal text; they differ only in what is said when no kcal
    // target is found.
    if (toolName == QLatin1String("setMacroTargets") ||
        toolName == QLatin1String("getMacroTargets")) {
        const auto value = targetsKcal();
        const QString fallback = toolName == QLatin1String("setMacroTargets")
                                     ? tr("Updated targets")
                                     : tr("Current targets");
        return {tr("Targets"), value ? tr("Targets at %1 kcal").arg(*value) : fallback};
    }
    if (toolName == QLatin1String("setDayType")) {
        // Tries "label", then "name", then a generic word.
        auto label = textAt(out, QStringLiteral("label"));
        if (!label)
            label = textAt(out, name);
        return {tr("Day type"), tr("Set day type to %1").arg(label.value_or(tr("day type")))};
    }
    if (toolName == QLatin1String("commitRecipe"))
        return {tr("Saved recipe"), tr("Saved %1").arg(outputOrInputName().value_or(tr("recipe")))};
    if (toolName == QLatin1String("proposeRecipe"))
        return {tr("Proposed recipe"),
                tr("Recipe: %1").arg(textAt(out, name).value_or(tr("recipe")))};
    if (toolName == QLatin1String("logCheckup"))
        return {tr("Checkup"),
                tr("Logged %1 checkup values").arg(countOf(out, QStringLiteral("checkins")))};
    if (toolName == QLatin1String("proposeLanguagePreference"))
        return {tr("Language"), tr("Language preference")};
    // No branch matched: the readable name serves as both caption and quote.
    const QString humanized = humanizedToolName(toolName);
    return {humanized, humanized};
}
