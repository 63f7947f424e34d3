/*
 * Builds the lookup model from two sources: the output, which must read and hold candidates, and
 * the tool's input, which supplies just the query. Each candidate's identity fields are read
 * strictly, while its nutrient figures stay raw JSON at first and are then picked out one by one,
 * so that a bad figure costs that figure and not the candidate.
 */
#include "chat/tools/LookupUsdaFoodOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

struct Cand {
    qint64 fdcId = 0;
    QString description;
    QString dataType;
    QJsonObject per100g;

    static Cand fromJson(const JsonReader& json) {
        Cand cand{json.read<qint64>(QStringLiteral("fdcId")),
                  json.read<QString>(QStringLiteral("description")),
                  json.read<QString>(QStringLiteral("dataType")),
                  {}};
        if (const auto per100g = json.memberIfPresent(QStringLiteral("per100g"))) {
            // A "per100g" of another type, such as a string, is an error, unlike a bad value
            // inside it.
            if (!per100g->isObject())
                throw DecodingError::typeMismatch(QStringLiteral("Dictionary"),
                                                  per100g->codingPath(),
                                                  QStringLiteral("Expected an object."));
            cand.per100g = per100g->value().toObject();
        }
        return cand;
    }
};

struct OutputPayload {
    std::optional<qint64> totalHits;
    std::optional<QList<Cand>> candidates;
    std::optional<QStringList> recoveryOptions;

    static OutputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<qint64>(QStringLiteral("totalHits")),
                json.readIfPresent<QList<Cand>>(QStringLiteral("candidates")),
                json.readIfPresent<QStringList>(QStringLiteral("recoveryOptions"))};
    }
};

std::optional<double> numberIn(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key gives an undefined value, so this one test covers absent, null and text such
    // as "12".
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

} // namespace

std::optional<LookupUsdaFoodOutput>
LookupUsdaFoodOutput::fromTool(const std::optional<JSONValue>& toolInput, const JSONValue& output) {
    const std::optional<OutputPayload> payload = ToolJson::read(
        output, [](const JsonReader& json) { return OutputPayload::fromJson(json); });
    // An empty candidate list passes; a missing one does not.
    if (!payload || !payload->candidates)
        return std::nullopt;

    LookupUsdaFoodOutput model;
    if (toolInput) {
        const auto query = ToolJson::read(*toolInput, [](const JsonReader& json) {
            return json.readIfPresent<QString>(QStringLiteral("query"));
        });
        // Two levels: the outer optional is empty when the input did not read, the inner one when
        // it has no query.
        if (query && *query)
            model.query = **query;
    }
    for (const Cand& cand : *payload->candidates) {
        Candidate candidate{cand.fdcId, cand.description, cand.dataType, {}, {}, {}, {}};
        // A kcal figure that cannot round to 64 bits is left out like a bad one.
        if (const auto kcal = numberIn(cand.per100g, "kcalPer100g"))
            candidate.kcalPer100g = ToolJson::wholeNumber(*kcal);
        candidate.proteinG = numberIn(cand.per100g, "proteinG");
        candidate.carbsG = numberIn(cand.per100g, "carbsG");
        candidate.fatG = numberIn(cand.per100g, "fatG");
        model.candidates.append(candidate);
    }
    // Must follow the loop, since the fallback counts the candidates added there: three of them
    // and no "totalHits" give 3.
    model.totalHits = payload->totalHits.value_or(model.candidates.size());
    model.recoveryOptions = payload->recoveryOptions;
    return model;
}
