/*
 * Decodes food records from a bare list or from an object that wraps one. The output is first
 * turned into a `QJsonValue`, then the form decides whether `foodsOf` or `wrappedFoods` takes the
 * rows, and both build each row with `foodOf`. The helpers report bad data by throwing
 * `DecodingError`, which `fromToolOutput` catches, so one bad row gives up the whole list and not
 * just itself.
 */
#include "chat/tools/GetFoodDetailsOutput.h"

#include "chat/tools/MicroCatalog.h"
#include "net/DecodingError.h"
#include "net/JsonReader.h"
#include "net/JsonWriter.h"

namespace {

using Food = GetFoodDetailsOutput::Food;

Food foodOf(const JsonReader& json) {
    Food food;
    // The id and the name are the only members read as required; the others may be absent and then
    // stay empty or take a default.
    food.id = json.read<QString>(QStringLiteral("id"));
    food.name = json.read<QString>(QStringLiteral("name"));
    food.brand = json.readIfPresent<QString>(QStringLiteral("brand"));
    const auto source = json.readIfPresent<QString>(QStringLiteral("source"));
    food.barcode = json.readIfPresent<QString>(QStringLiteral("barcode"));
    food.kcalPer100g = json.readIfPresent<double>(QStringLiteral("kcalPer100g")).value_or(0);
    food.proteinG = json.readIfPresent<double>(QStringLiteral("proteinG")).value_or(0);
    food.carbsG = json.readIfPresent<double>(QStringLiteral("carbsG")).value_or(0);
    food.fatG = json.readIfPresent<double>(QStringLiteral("fatG")).value_or(0);
    food.servingSizeG = json.readIfPresent<double>(QStringLiteral("servingSizeG"));
    food.servingLabel = json.readIfPresent<QString>(QStringLiteral("servingLabel"));
    food.isPublic = json.readIfPresent<bool>(QStringLiteral("isPublic")).value_or(false);
    food.isMine = json.readIfPresent<bool>(QStringLiteral("isMine")).value_or(false);
    // A missing source and an unknown word both become `user`. Letter case matters, so "USDA" ends
    // up there too.
    food.source = source ? GetFoodDetailsOutput::sourceFromString(*source).value_or(
                               GetFoodDetailsOutput::Source::user)
                         : GetFoodDetailsOutput::Source::user;
    // Amounts of zero or less are skipped, so an absent nutrient and a zero one look the same
    // afterwards. Amount and unit are inserted together, which keeps the keys of the two maps
    // equal.
    for (const MicroCatalog::JsonKey& pair : MicroCatalog::jsonKeyMap()) {
        const std::optional<double> amount = json.readIfPresent<double>(pair.jsonKey);
        if (amount && *amount > 0) {
            food.micros.insert(pair.key, *amount);
            food.microUnits.insert(pair.key, MicroCatalog::unitOfJsonKey(pair.jsonKey));
        }
    }
    return food;
}

QList<Food> foodsOf(const JsonReader& list) {
    QList<Food> foods;
    for (const JsonReader& row : list.elements()) {
        if (!row.isObject())
            throw DecodingError::typeMismatch(QStringLiteral("Dictionary"), row.codingPath(),
                                              QStringLiteral("A food row is not an object."));
        foods.append(foodOf(row));
    }
    return foods;
}

// The rows of the object form: "rows" when present, whatever "results" holds,
// else "results"; nothing when it has neither. Both must read when present.
std::optional<QList<Food>> wrappedFoods(const JsonReader& json) {
    const auto rows = json.memberIfPresent(QStringLiteral("rows"));
    const auto results = json.memberIfPresent(QStringLiteral("results"));
    // The form of both lists is checked before any row is decoded, so a "results" member that is
    // not a list fails the read even when "rows" is usable.
    for (const auto& list : {rows, results}) {
        if (list && !list->isArray())
            throw DecodingError::typeMismatch(QStringLiteral("Array"), list->codingPath(),
                                              QStringLiteral("Expected a list of foods."));
    }
    std::optional<QList<Food>> rowFoods;
    std::optional<QList<Food>> resultFoods;
    if (rows)
        rowFoods = foodsOf(*rows);
    if (results)
        resultFoods = foodsOf(*results);
    // Presence decides, not content: an empty "rows" beside a "results" with one food still wins,
    // and `fromToolOutput` then returns nothing.
    return rowFoods ? rowFoods : resultFoods;
}

} // namespace

QString GetFoodDetailsOutput::toString(Source source) {
    switch (source) {
    case Source::usda:
        return QStringLiteral("usda");
    case Source::user:
        return QStringLiteral("user");
    case Source::recipe:
        return QStringLiteral("recipe");
    case Source::estimate:
        return QStringLiteral("estimate");
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer.
    return QStringLiteral("user");
}

std::optional<GetFoodDetailsOutput::Source>
GetFoodDetailsOutput::sourceFromString(const QString& text) {
    // Searching through `toString` keeps the words in one place. A new source must be added to
    // this list as well as to the switch, or its word will not be recognised.
    for (Source source : {Source::usda, Source::user, Source::recipe, Source::estimate}) {
        if (text == toString(source))
            return source;
    }
    return std::nullopt;
}

std::optional<GetFoodDetailsOutput> GetFoodDetailsOutput::fromToolOutput(const JSONValue& output) {
    QJsonValue json;
    try {
        json = output.toJson();
    } catch (const EncodingError&) {
        return std::nullopt;
    }
    std::optional<QList<Food>> foods;
    try {
        const JsonReader reader(json);
        if (reader.isArray())
            foods = foodsOf(reader);
        else if (reader.isObject())
            foods = wrappedFoods(reader);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    // `foods` is still unset when the output is neither a list nor an object, or is an object with
    // neither member. An empty list is refused as well, which keeps the promise that a built value
    // holds at least one food.
    if (!foods || foods->isEmpty())
        return std::nullopt;
    return GetFoodDetailsOutput{*foods};
}
