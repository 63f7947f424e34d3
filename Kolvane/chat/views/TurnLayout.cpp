/*
 * Sorts the parts of a turn, in their order, into activity items, cards and one final text. A
 * backward scan first finds the last text part, then a forward pass places the parts. Search rows
 * go through a map owned by the caller, so repeated layouts of a streaming turn reuse rows whose
 * tool part is unchanged.
 */
#include "chat/views/TurnLayout.h"

#include "chat/tools/CardToolNames.h"
#include "day/DayState.h"

QString TurnActivityItem::id() const {
    struct Visitor {
        QString operator()(const Search& s) const {
            return QStringLiteral("search-") + s.row.callId;
        }
        QString operator()(const Tool& t) const { return QStringLiteral("tool-") + t.callId; }
        QString operator()(const InterimText& t) const { return QStringLiteral("text-") + t.id; }
        QString operator()(const Reasoning& r) const { return QStringLiteral("reason-") + r.id; }
    };
    return std::visit(Visitor{}, value);
}

QString TurnCardPart::id() const {
    if (const auto* tool = part.asTool())
        return QStringLiteral("card-") + tool->callId;
    // Parts other than tool calls are told apart by position, so this id changes if parts are
    // inserted before them.
    return QStringLiteral("card-idx-") + QString::number(partIndex);
}

namespace {

bool isCard(const QString& name, const DayState* day) {
    // A name absent from the map is no card, even if it is among the built-in ones.
    if (day && day->toolDisplay) {
        const auto found = day->toolDisplay->constFind(name);
        return found != day->toolDisplay->cend() && *found == u"card";
    }
    return cardToolNames().contains(name);
}

} // namespace

// Starts with an empty map, so every search it needs is read afresh.
TurnLayout TurnLayout::build(const QList<UIMessage::Part>& parts, const DayState* day) {
    SearchRows searchRows;
    return build(parts, day, searchRows);
}

TurnLayout TurnLayout::build(const QList<UIMessage::Part>& parts, const DayState* day,
                             SearchRows& searchRows) {
    qsizetype searches = 0;
    const auto searchRow = [&](const UIMessage::Part& part) {
        const UIMessage::ToolPart& tool = *part.asTool();
        // Counted so that the cleanup at the end can be skipped when the map holds no more rows
        // than were read.
        ++searches;
        auto known = searchRows.find(tool.callId);
        if (known == searchRows.end())
            known = searchRows.insert(tool.callId, {tool, SearchFoodsRowModel::fromPart(part)});
        else if (!(known->first == tool))
            *known = {tool, SearchFoodsRowModel::fromPart(part)};
        // May be empty. That result is remembered too, so a part that gave no row is not read
        // again until it changes; the caller then lists it as a plain tool.
        return known->second;
    };
    TurnLayout layout;
    layout.activity.reserve(parts.size());
    // Stays -1 without a text part, which matches no index and leaves finalText unset.
    qsizetype finalIndex = -1;
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        if (parts[i].asText()) {
            finalIndex = i;
            break;
        }
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const UIMessage::Part& part = parts[i];
        if (const auto* text = part.asText()) {
            if (i == finalIndex)
                layout.finalText = FinalText{text->id, text->text, int(i)};
            else
                layout.activity.append({TurnActivityItem::InterimText{text->id, text->text}});
        } else if (const auto* tool = part.asTool()) {
            // Checked before the search name, so a search displayed as a card does not also get an
            // activity row.
            if (isCard(tool->name, day))
                layout.cards.append({part, int(i)});
            else if (auto row = tool->name == QLatin1String("searchFoods")
                                    ? searchRow(part)
                                    : std::optional<SearchFoodsRowModel>())
                layout.activity.append({TurnActivityItem::Search{*row}});
            else
                layout.activity.append(
                    {TurnActivityItem::Tool{tool->callId, tool->name, tool->state}});
        } else if (part.asFile()) {
            layout.cards.append({part, int(i)});
        } else if (const auto* reasoning = part.asReasoning()) {
            layout.activity.append({TurnActivityItem::Reasoning{reasoning->id, reasoning->text,
                                                                reasoning->isStreaming}});
        }
    }
    // A search gone from the turn goes from what was read too.
    if (searchRows.size() > searches) {
        // If five rows are remembered and the parts now name three searches, the other two are
        // dropped here.
        QSet<QString> shown;
        for (const UIMessage::Part& part : parts)
            if (const auto* tool = part.asTool();
                tool && tool->name == QLatin1String("searchFoods"))
                shown.insert(tool->callId);
        searchRows.removeIf([&](const auto& entry) { return !shown.contains(entry.key()); });
    }
    return layout;
}
