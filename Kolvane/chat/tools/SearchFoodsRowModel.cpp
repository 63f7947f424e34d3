/*
 * Turns one part of a chat message into a row of the search card. The tool state picks the row
 * state, and a complete call is passed on to SearchFoodsOutput, whose refusal makes the row a
 * failed one instead of removing it. The query is read from the input first, because the pending
 * case depends on it.
 */
#include "chat/tools/SearchFoodsRowModel.h"

#include "chat/tools/ToolJson.h"

namespace {

// The input's "query" when not empty, else its first non-empty "queries".
std::optional<QString> queryOf(const std::optional<JSONValue>& input) {
    if (!input)
        return std::nullopt;
    struct InputPayload {
        std::optional<QString> query;
        std::optional<QStringList> queries;
    };
    const auto payload = ToolJson::read(*input, [](const JsonReader& json) {
        return InputPayload{json.readIfPresent<QString>(QStringLiteral("query")),
                            json.readIfPresent<QStringList>(QStringLiteral("queries"))};
    });
    if (!payload)
        return std::nullopt;
    if (payload->query && !payload->query->isEmpty())
        return payload->query;
    for (const QString& query : payload->queries.value_or(QStringList{})) {
        if (!query.isEmpty())
            return query;
    }
    return std::nullopt;
}

} // namespace

std::optional<SearchFoodsRowModel> SearchFoodsRowModel::fromPart(const UIMessage::Part& part) {
    const UIMessage::ToolPart* tool = part.asTool();
    if (!tool || tool->name != QLatin1String("searchFoods"))
        return std::nullopt;
    SearchFoodsRowModel row;
    row.callId = tool->callId;
    row.query = queryOf(tool->input);
    const QString unreadable = QStringLiteral("Couldn't parse results.");
    switch (tool->state.kind) {
    case UIMessage::ToolState::Kind::pending:
        // A pending call counts as in flight once its input yields a non-empty query; until then
        // it stays Pending.
        row.state = row.query ? RowState(InFlight{}) : RowState(Pending{});
        break;
    case UIMessage::ToolState::Kind::error:
        row.state = Failed{tool->state.text};
        break;
    case UIMessage::ToolState::Kind::complete: {
        // A complete call without any output takes the same path as one that does not read: both
        // end as Failed, so isFinished holds for them.
        const auto output =
            tool->output ? SearchFoodsOutput::fromTool(tool->input, *tool->output) : std::nullopt;
        if (!output) {
            row.state = Failed{unreadable};
            break;
        }
        // SearchFoodsOutput picks its query from the same input by the same rule, so this turns a
        // missing query into an empty string, and a Complete row always has one set.
        if (!row.query)
            row.query = output->query;
        row.state = Complete{*output};
        break;
    }
    }
    return row;
}
