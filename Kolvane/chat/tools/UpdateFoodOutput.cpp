/*
 * Works out what a food update changed. The output proves that the update went through and gives
 * the food's current name; the changes themselves are taken from the input, as the output is read
 * for nothing else. Changes records both the values and which keys were sent, and fromTool walks
 * them in a fixed order to build the list. A result with neither a rename nor a change gives no
 * model.
 */
#include "chat/tools/UpdateFoodOutput.h"

#include "chat/tools/MicroCatalog.h"
#include "chat/tools/ToolJson.h"

#include <QHash>
#include <QSet>

namespace {

using Change = UpdateFoodOutput::Change;
using Kind = UpdateFoodOutput::Change::Kind;

// Keeps the presence of the updated food apart from its name, which may be missing from a food
// that was sent. fromTool demands both.
struct OutputPayload {
    std::optional<QString> updatedFoodName;
    bool hasUpdatedFood = false;
    std::optional<QString> error;

    static OutputPayload fromJson(const JsonReader& json) {
        json.readIfPresent<bool>(QStringLiteral("ok"));
        OutputPayload payload;
        payload.error = json.readIfPresent<QString>(QStringLiteral("error"));
        if (const auto food = json.memberIfPresent(QStringLiteral("updatedFood"))) {
            // An updatedFood of another JSON type, such as a string, fails the read here.
            if (!food->isObject())
                food->failTypeMismatch(QStringLiteral("Dictionary"));
            food->readIfPresent<QString>(QStringLiteral("id"));
            payload.hasUpdatedFood = true;
            payload.updatedFoodName = food->readIfPresent<QString>(QStringLiteral("name"));
        }
        return payload;
    }
};

// The `changes` object: which of the named keys it carries (null included),
// their values, and the micronutrient amounts under their unit-suffixed keys.
struct Changes {
    // An optional field is empty both for a null and for a key that was never sent; this set tells
    // them apart. A brand sent as null is in the set without a value and becomes a cleared brand,
    // while a brand left out gives no change.
    QSet<QString> presentKeys;
    std::optional<QString> name;
    std::optional<QString> brand;
    std::optional<double> proteinG;
    std::optional<double> carbsG;
    std::optional<double> fatG;
    std::optional<double> calories;
    std::optional<double> servingSizeG;
    std::optional<QString> servingLabel;
    std::optional<QString> barcode;
    // Both maps use the catalogue's key and are filled together, so an amount here has its unit in
    // microUnits.
    QHash<QString, double> micros;
    QHash<QString, QString> microUnits;

    static Changes fromJson(const JsonReader& json) {
        Changes c;
        c.name = json.readIfPresent<QString>(QStringLiteral("name"));
        c.brand = json.readIfPresent<QString>(QStringLiteral("brand"));
        c.proteinG = json.readIfPresent<double>(QStringLiteral("proteinG"));
        c.carbsG = json.readIfPresent<double>(QStringLiteral("carbsG"));
        c.fatG = json.readIfPresent<double>(QStringLiteral("fatG"));
        c.calories = json.readIfPresent<double>(QStringLiteral("calories"));
        c.servingSizeG = json.readIfPresent<double>(QStringLiteral("servingSizeG"));
        c.servingLabel = json.readIfPresent<QString>(QStringLiteral("servingLabel"));
        c.barcode = json.readIfPresent<QString>(QStringLiteral("barcode"));
        // Each key that fromTool asks about through present must be in this list, otherwise its
        // change is silently left out.
        for (const char* key : {"name", "brand", "proteinG", "carbsG", "fatG", "calories",
                                "servingSizeG", "servingLabel", "barcode"}) {
            if (json.contains(QLatin1String(key)))
                c.presentKeys.insert(QLatin1String(key));
        }
        // A micronutrient sent as null is treated like one left out, so unlike a brand it cannot
        // be shown as cleared. If two JSON keys lead to the same catalogue key, the later one
        // replaces both amount and unit.
        for (const MicroCatalog::JsonKey& micro : MicroCatalog::jsonKeyMap()) {
            if (const auto amount = json.readIfPresent<double>(micro.jsonKey)) {
                c.micros.insert(micro.key, *amount);
                c.microUnits.insert(micro.key, MicroCatalog::unitOfJsonKey(micro.jsonKey));
            }
        }
        return c;
    }
};

struct InputPayload {
    std::optional<Changes> changes;

    static InputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<Changes>(QStringLiteral("changes"))};
    }
};

} // namespace

std::optional<UpdateFoodOutput>
UpdateFoodOutput::fromTool(const std::optional<JSONValue>& toolInput, const JSONValue& output) {
    const auto out = ToolJson::read(
        output, [](const JsonReader& json) { return OutputPayload::fromJson(json); });
    if (!out || out->error || !out->hasUpdatedFood || !out->updatedFoodName || !toolInput)
        return std::nullopt;
    const auto in = ToolJson::read(
        *toolInput, [](const JsonReader& json) { return InputPayload::fromJson(json); });
    if (!in || !in->changes)
        return std::nullopt;
    const Changes& c = *in->changes;
    const auto present = [&](const char* key) {
        return c.presentKeys.contains(QLatin1String(key));
    };

    UpdateFoodOutput model;
    model.foodName = *out->updatedFoodName;
    // The key alone is enough here: without a value, the change carries no text and so means
    // cleared. The serving size, serving label and barcode below work the same way.
    if (present("brand"))
        model.changes.append(Change::textChange(Kind::brand, c.brand));
    // A null macro is dropped, not cleared.
    if (present("proteinG") && c.proteinG)
        model.changes.append(Change::amountChange(Kind::proteinG, c.proteinG));
    if (present("carbsG") && c.carbsG)
        model.changes.append(Change::amountChange(Kind::carbsG, c.carbsG));
    if (present("fatG") && c.fatG)
        model.changes.append(Change::amountChange(Kind::fatG, c.fatG));
    // Calories are the one figure stored as a whole number: 249.6 becomes 250, and a value outside
    // the 64-bit range discards the whole model. The other amounts are passed on as doubles
    // without a rounding check.
    if (present("calories") && c.calories) {
        const auto calories = ToolJson::wholeNumber(*c.calories);
        if (!calories)
            return std::nullopt;
        model.changes.append(Change::caloriesChange(*calories));
    }
    if (present("servingSizeG"))
        model.changes.append(Change::amountChange(Kind::servingSizeG, c.servingSizeG));
    if (present("servingLabel"))
        model.changes.append(Change::textChange(Kind::servingLabel, c.servingLabel));
    if (present("barcode"))
        model.changes.append(Change::textChange(Kind::barcode, c.barcode));
    // Going through the catalogue gives a stable order, which a QHash does not have. An amount
    // whose key is not among orderedKeys is not listed.
    for (const QString& key : MicroCatalog::orderedKeys()) {
        if (c.micros.contains(key))
            model.changes.append(
                Change::microChange(key, c.micros.value(key), c.microUnits.value(key)));
    }
    // A name sent as null is no rename. The new name is not compared with an old one, so any name
    // sent counts, and it is not added to the change list.
    model.renamed = present("name") && c.name.has_value();
    // An input of only {"proteinG": null} ends here, because the null was dropped above and
    // nothing else is left to show.
    if (!model.renamed && model.changes.isEmpty())
        return std::nullopt;
    return model;
}
