/*
 * Reads the answers of two removal tools in the same way: decode into a payload of optional
 * members, refuse on `error` or a missing required member, then build the result. The meal entry
 * answer also carries a list, whose incomplete items are dropped one by one. The reported count
 * stands apart from that list, so the two may differ.
 */
#include "chat/tools/DeleteMealEntriesOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

// The members are optional so that a gap costs only this item, in the filter of `fromToolOutput`.
// A member of the wrong type still fails the whole read.
struct Item {
    std::optional<QString> id;
    std::optional<QString> foodName;
    std::optional<double> quantityG;
    std::optional<QString> mealType;
    std::optional<QString> entryDate;

    static Item fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("id")),
                json.readIfPresent<QString>(QStringLiteral("foodName")),
                json.readIfPresent<double>(QStringLiteral("quantityG")),
                json.readIfPresent<QString>(QStringLiteral("mealType")),
                json.readIfPresent<QString>(QStringLiteral("entryDate"))};
    }
};

struct DeletePayload {
    std::optional<bool> ok; // read for its type, never tested
    std::optional<qint64> deletedCount;
    std::optional<QList<Item>> deletedEntries;
    std::optional<QString> error;

    static DeletePayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<bool>(QStringLiteral("ok")),
                json.readIfPresent<qint64>(QStringLiteral("deletedCount")),
                json.readIfPresent<QList<Item>>(QStringLiteral("deletedEntries")),
                json.readIfPresent<QString>(QStringLiteral("error"))};
    }
};

struct DeactivatePayload {
    std::optional<bool> ok; // read for its type, never tested
    std::optional<QString> id;
    std::optional<QString> error;

    static DeactivatePayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<bool>(QStringLiteral("ok")),
                json.readIfPresent<QString>(QStringLiteral("id")),
                json.readIfPresent<QString>(QStringLiteral("error"))};
    }
};

} // namespace

std::optional<DeleteMealEntriesOutput>
DeleteMealEntriesOutput::fromToolOutput(const JSONValue& output) {
    const auto payload = ToolJson::read(
        output, [](const JsonReader& json) { return DeletePayload::fromJson(json); });
    // A count of zero is present and passes; only an absent count refuses the result.
    if (!payload || payload->error || !payload->deletedCount)
        return std::nullopt;
    DeleteMealEntriesOutput model;
    model.deletedCount = *payload->deletedCount;
    // An absent list is treated as an empty one, so the count can stand without entries.
    // `value_or` returns a list by value, which the loop keeps alive while it runs.
    for (const Item& item : payload->deletedEntries.value_or(QList<Item>{})) {
        // With three items of which one has no date, `entries` holds two while `deletedCount`
        // still says what the backend reported.
        if (!item.id || !item.quantityG || !item.mealType || !item.entryDate)
            continue;
        // The food name is the one member that may be missing; it becomes empty text and the entry
        // stays.
        model.entries.append({*item.id, item.foodName.value_or(QString()), *item.quantityG,
                              *item.mealType, *item.entryDate});
    }
    return model;
}

std::optional<DeactivateFoodOutput> DeactivateFoodOutput::fromToolOutput(const JSONValue& output) {
    const auto payload = ToolJson::read(
        output, [](const JsonReader& json) { return DeactivatePayload::fromJson(json); });
    if (!payload || payload->error || !payload->id)
        return std::nullopt;
    return DeactivateFoodOutput{*payload->id};
}
