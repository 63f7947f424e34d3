#pragma once

#include "chat/UIMessage.h"
#include "chat/tools/SearchFoodsOutput.h"

#include <optional>
#include <variant>

// One food-search call as a row of the combined search card.
struct SearchFoodsRowModel {
    struct Pending {
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    struct InFlight {
        friend bool operator==(const InFlight&, const InFlight&) = default;
    };
    struct Complete {
        SearchFoodsOutput output;
        friend bool operator==(const Complete&, const Complete&) = default;
    };
    struct Failed {
        QString message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using RowState = std::variant<Complete, Failed, Pending, InFlight>;

    QString callId;
    std::optional<QString> query;
    RowState state = Pending{};

    bool isFinished() const {
        return std::holds_alternative<Complete>(state) || std::holds_alternative<Failed>(state);
    }

    // A row for a tool part named exactly "searchFoods"; nothing for any other part.
    static std::optional<SearchFoodsRowModel> fromPart(const UIMessage::Part& part);

    friend bool operator==(const SearchFoodsRowModel&, const SearchFoodsRowModel&) = default;
};
