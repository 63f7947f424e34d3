/*
 * Builds the model of a meal entry update, preferring what the server reports over what was asked
 * for. Entries in the output with a full before and after become diffs. Only when there are none
 * does the code turn to the input and list the requested edits instead, so a model never holds
 * both. The updated count is the one field the output must have.
 */
#include "chat/tools/UpdateMealEntriesOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

using Output = UpdateMealEntriesOutput;

// Every field is optional so that a missing one costs only its own entry; a field of the wrong
// JSON type still fails the whole output.
struct SnapshotPayload {
    std::optional<QString> foodName;
    std::optional<double> amountG;
    std::optional<QString> mealType;
    std::optional<QString> entryDate;
    std::optional<bool> verified;

    static SnapshotPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("foodName")),
                json.readIfPresent<double>(QStringLiteral("amountG")),
                json.readIfPresent<QString>(QStringLiteral("mealType")),
                json.readIfPresent<QString>(QStringLiteral("entryDate")),
                json.readIfPresent<bool>(QStringLiteral("verified"))};
    }

    // Gives a snapshot only when all five fields were sent. A verified of false counts as sent,
    // since the test is for presence and not for the value.
    std::optional<Output::Snapshot> complete() const {
        if (!foodName || !amountG || !mealType || !entryDate || !verified)
            return std::nullopt;
        return Output::Snapshot{*foodName, *amountG, *mealType, *entryDate, *verified};
    }
};

struct UpdatedEntry {
    std::optional<QString> id;
    std::optional<QString> foodName;
    std::optional<SnapshotPayload> before;
    std::optional<SnapshotPayload> after;

    static UpdatedEntry fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("id")),
                json.readIfPresent<QString>(QStringLiteral("foodName")),
                json.readIfPresent<SnapshotPayload>(QStringLiteral("before")),
                json.readIfPresent<SnapshotPayload>(QStringLiteral("after"))};
    }
};

struct OutputPayload {
    std::optional<qint64> updatedCount;
    std::optional<QList<UpdatedEntry>> updatedEntries;

    static OutputPayload fromJson(const JsonReader& json) {
        json.readIfPresent<bool>(QStringLiteral("ok"));
        return {json.readIfPresent<qint64>(QStringLiteral("updatedCount")),
                json.readIfPresent<QList<UpdatedEntry>>(QStringLiteral("updatedEntries"))};
    }
};

// One requested edit. The id and the changes object are required, and an edit without them fails
// the read of the whole input, while each field inside changes may be left out.
struct EditItem {
    Output::Edit edit;

    static EditItem fromJson(const JsonReader& json) {
        Output::Edit e;
        e.id = json.read<QString>(QStringLiteral("id"));
        const JsonReader changes = json.member(QStringLiteral("changes"));
        if (!changes.isObject())
            changes.failTypeMismatch(QStringLiteral("Dictionary"));
        e.foodId = changes.readIfPresent<QString>(QStringLiteral("foodId"));
        e.mealType = changes.readIfPresent<QString>(QStringLiteral("mealType"));
        e.amountG = changes.readIfPresent<double>(QStringLiteral("amountG"));
        e.verified = changes.readIfPresent<bool>(QStringLiteral("verified"));
        e.entryDate = changes.readIfPresent<QString>(QStringLiteral("entryDate"));
        return {e};
    }
};

struct InputPayload {
    std::optional<QList<EditItem>> edits;

    static InputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QList<EditItem>>(QStringLiteral("edits"))};
    }
};

} // namespace

std::optional<UpdateMealEntriesOutput>
UpdateMealEntriesOutput::fromTool(const std::optional<JSONValue>& toolInput,
                                  const JSONValue& output) {
    const auto out = ToolJson::read(
        output, [](const JsonReader& json) { return OutputPayload::fromJson(json); });
    if (!out || !out->updatedCount)
        return std::nullopt;

    UpdateMealEntriesOutput model;
    model.updatedCount = *out->updatedCount;
    // A missing updatedEntries is taken as an empty list, which leads to the fallback on the input
    // below.
    for (const UpdatedEntry& entry : out->updatedEntries.value_or(QList<UpdatedEntry>{})) {
        // Incomplete entries are skipped without touching the count: an updatedCount of 3 with one
        // entry lacking its after gives two diffs and still says 3.
        if (!entry.id || !entry.before || !entry.after)
            continue;
        const auto before = entry.before->complete();
        const auto after = entry.after->complete();
        if (!before || !after)
            continue;
        // The card shows both amounts in whole grams.
        if (!ToolJson::allWhole(before->amountG, after->amountG))
            return std::nullopt;
        // A missing food name becomes an empty string and does not cost the entry, although both
        // snapshots carry names of their own.
        model.diffs.append({*entry.id, entry.foodName.value_or(QString()), *before, *after});
    }
    // An input that is absent or does not read is no failure here: the model is returned with its
    // count and both lists empty.
    if (model.diffs.isEmpty() && toolInput) {
        const auto in = ToolJson::read(
            *toolInput, [](const JsonReader& json) { return InputPayload::fromJson(json); });
        if (in && in->edits) {
            for (const EditItem& item : *in->edits) {
                // An edit that leaves the amount alone passes. One amount that does not round
                // discards the whole model, as it does for the diffs.
                if (item.edit.amountG && !ToolJson::wholeNumber(*item.edit.amountG))
                    return std::nullopt;
                model.edits.append(item.edit);
            }
        }
    }
    return model;
}
