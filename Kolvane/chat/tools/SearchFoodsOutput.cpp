/*
 * Builds the model of a food search from the tool call's input and output. The output decides
 * whether there is a model at all: it is read into OutputPayload, whose rows arrive already
 * converted by Row, and a failure there ends in nothing. The input only supplies the query text,
 * so a failure there leaves that text empty. The two functions at the end turn a source into its
 * word and back, and toString holds the spellings for both directions.
 */
#include "chat/tools/SearchFoodsOutput.h"

#include "chat/tools/ToolJson.h"

namespace {

struct InputPayload {
    std::optional<QString> query;
    std::optional<QStringList> queries;

    static InputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("query")),
                json.readIfPresent<QList<QString>>(QStringLiteral("queries"))};
    }
};

// Wraps a result so that the list read in OutputPayload can build it through fromJson, which keeps
// the JSON keys out of the public struct.
struct Row {
    SearchFoodsOutput::Result result;

    static Row fromJson(const JsonReader& json) {
        SearchFoodsOutput::Result r;
        // Keys taken with read are required, unlike those taken with readIfPresent: one row
        // without them fails the whole output instead of dropping out of the list.
        r.id = json.read<QString>(QStringLiteral("id"));
        r.name = json.read<QString>(QStringLiteral("name"));
        r.brand = json.readIfPresent<QString>(QStringLiteral("brand"));
        r.kcalPer100g = json.read<double>(QStringLiteral("kcalPer100g"));
        r.proteinG = json.read<double>(QStringLiteral("proteinG"));
        r.carbsG = json.read<double>(QStringLiteral("carbsG"));
        r.fatG = json.read<double>(QStringLiteral("fatG"));
        r.servingLabel = json.readIfPresent<QString>(QStringLiteral("servingLabel"));
        // Every word but the two others counts as the user's own food.
        const QString source =
            json.readIfPresent<QString>(QStringLiteral("source")).value_or(QStringLiteral("user"));
        r.source = searchFoodsSourceFromString(source).value_or(SearchFoodsOutput::Source::user);
        return {r};
    }
};

struct OutputPayload {
    std::optional<qint64> count;
    std::optional<QList<Row>> results;

    static OutputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<qint64>(QStringLiteral("count")),
                json.readIfPresent<QList<Row>>(QStringLiteral("results"))};
    }
};

// The single query wins over the list, and empty strings are passed over in both: a query of ""
// with queries ["", "oats"] gives "oats".
QString queryOf(const std::optional<JSONValue>& toolInput) {
    if (!toolInput)
        return {};
    const auto input = ToolJson::read(
        *toolInput, [](const JsonReader& json) { return InputPayload::fromJson(json); });
    if (!input)
        return {};
    if (input->query && !input->query->isEmpty())
        return *input->query;
    if (input->queries) {
        for (const QString& query : *input->queries) {
            if (!query.isEmpty())
                return query;
        }
    }
    return {};
}

} // namespace

std::optional<SearchFoodsOutput>
SearchFoodsOutput::fromTool(const std::optional<JSONValue>& toolInput, const JSONValue& output) {
    const auto payload = ToolJson::read(
        output, [](const JsonReader& json) { return OutputPayload::fromJson(json); });
    if (!payload || !payload->count || !payload->results)
        return std::nullopt;

    SearchFoodsOutput model;
    model.query = queryOf(toolInput);
    model.count = *payload->count;
    // One result with a figure that does not round discards the whole model, not just that result.
    // The check leaves the stored figures unrounded.
    for (const Row& row : *payload->results) {
        const Result& r = row.result;
        // The card shows these as whole numbers.
        if (!ToolJson::allWhole(r.proteinG, r.fatG, r.carbsG, r.kcalPer100g))
            return std::nullopt;
        model.results.append(r);
    }
    return model;
}

QString toString(SearchFoodsOutput::Source source) {
    switch (source) {
    case SearchFoodsOutput::Source::usda:
        return QStringLiteral("usda");
    case SearchFoodsOutput::Source::user:
        return QStringLiteral("user");
    case SearchFoodsOutput::Source::recipe:
        return QStringLiteral("recipe");
    }
    return {};
}

std::optional<SearchFoodsOutput::Source> searchFoodsSourceFromString(const QString& text) {
    // Comparing against toString keeps both directions in step. A new Source must be added to this
    // list as well, or its word reads as unknown and Row files the food under user.
    for (auto source : {SearchFoodsOutput::Source::usda, SearchFoodsOutput::Source::user,
                        SearchFoodsOutput::Source::recipe}) {
        if (text == toString(source))
            return source;
    }
    return std::nullopt;
}
