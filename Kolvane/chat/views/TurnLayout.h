#pragma once

#include "chat/UIMessage.h"
#include "chat/tools/SearchFoodsRowModel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

struct DayState;

// One activity of a turn, shown in its accordion.
struct TurnActivityItem {
    struct Search {
        SearchFoodsRowModel row;
        friend bool operator==(const Search&, const Search&) = default;
    };
    struct Tool {
        QString callId;
        QString name;
        UIMessage::ToolState state;
        friend bool operator==(const Tool&, const Tool&) = default;
    };
    struct InterimText {
        QString id;
        QString text;
        friend bool operator==(const InterimText&, const InterimText&) = default;
    };
    struct Reasoning {
        QString id;
        QString text;
        bool isStreaming = false;
        friend bool operator==(const Reasoning&, const Reasoning&) = default;
    };

    std::variant<Search, Tool, InterimText, Reasoning> value;

    // "search-", "tool-", "text-" or "reason-" and the part's own id.
    QString id() const;
    friend bool operator==(const TurnActivityItem&, const TurnActivityItem&) = default;
};

// A part drawn as a card of its own.
struct TurnCardPart {
    UIMessage::Part part;
    int partIndex = 0;

    // "card-" and the tool call id, or "card-idx-" and the index for other parts.
    QString id() const;
    friend bool operator==(const TurnCardPart&, const TurnCardPart&) = default;
};

// Where each part of one assistant turn is drawn: in the activity accordion,
// as a card, or as the answer below the cards (the last text part).
struct TurnLayout {
    struct FinalText {
        QString id;
        QString text;
        int partIndex = 0;
        friend bool operator==(const FinalText&, const FinalText&) = default;
    };

    QList<TurnActivityItem> activity;
    QList<TurnCardPart> cards;
    std::optional<FinalText> finalText;

    // A present `toolDisplay` of the day alone decides which tool calls are
    // cards (only the exact value "card"); without a day or that map, the
    // built-in card tools are.
    static TurnLayout build(const QList<UIMessage::Part>& parts, const DayState* day);

    // The search rows read from a turn's parts, by call id with the part
    // they were read from: a turn laid out again reads only the searches
    // that changed.
    using SearchRows =
        QHash<QString, std::pair<UIMessage::ToolPart, std::optional<SearchFoodsRowModel>>>;
    // As above, reading each search through `searchRows` and keeping there
    // what it read (only this turn's searches stay).
    static TurnLayout build(const QList<UIMessage::Part>& parts, const DayState* day,
                            SearchRows& searchRows);

    friend bool operator==(const TurnLayout&, const TurnLayout&) = default;
};
