/*
 * Builds a search row from one tool part of a chat message. The label comes from the call's input
 * through queryOf and the state from the tool state; the output is parsed only once the call is
 * complete, and can then also supply a label the input lacked. A part that isn't a food search
 * yields no row.
 */
#include "chat/SearchFoodsRowModel.h"

namespace {

// The input's "query" when it is a non-empty string, else the first non-empty
// string of its "queries".
std::optional<QString> queryOf(const std::optional<JSONValue>& input) {
    if (!input)
        return std::nullopt;
    const QJsonValue json = input->toJson();
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    if (const QJsonValue query = object.value(QStringLiteral("query"));
        query.isString() && !query.toString().isEmpty())
        return query.toString();
    for (const QJsonValue& entry : object.value(QStringLiteral("queries")).toArray())
        if (entry.isString() && !entry.toString().isEmpty())
            return entry.toString();
    return std::nullopt;
}

} // namespace

std::optional<SearchFoodsRowModel> SearchFoodsRowModel::fromPart(const UIMessage::Part& part) {
    const UIMessage::ToolPart* tool = part.asTool();
    if (!tool || tool->name != u"searchFoods")
        return std::nullopt;
    SearchFoodsRowModel row;
    row.callId = tool->callId;
    row.query = queryOf(tool->input);
    switch (tool->state.kind) {
    case UIMessage::ToolState::Kind::pending:
        // A pending call counts as in flight once its input yields a query: {"queries": ["",
        // "oats"]} gives "oats" and InFlight, while a missing input gives Pending.
        row.state = row.query ? RowState(InFlight{}) : RowState(Pending{});
        break;
    case UIMessage::ToolState::Kind::complete: {
        std::optional<SearchFoodsOutput> output;
        if (tool->output)
            output = SearchFoodsOutput::fromTool(tool->input, *tool->output);
        // Covers both a missing output and one that doesn't parse. Past this check tool->output is
        // set, which the dereference in the query fallback relies on.
        if (!output) {
            row.state = Failed{QObject::tr("Couldn't parse results.")};
            break;
        }
        if (!row.query) {
            const QJsonValue query =
                tool->output->toJson().toObject().value(QStringLiteral("query"));
            if (query.isString() && !query.toString().isEmpty())
                row.query = query.toString();
        }
        row.state = Complete{*output};
        break;
    }
    case UIMessage::ToolState::Kind::error:
        row.state = Failed{tool->state.text};
        break;
    }
    return row;
}
