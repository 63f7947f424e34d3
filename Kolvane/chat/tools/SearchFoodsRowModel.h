#pragma once

#include "chat/UIMessage.h"
#include "chat/tools/SearchFoodsOutput.h"

#include <QString>

#include <optional>
#include <variant>

// One "searchFoods" call as a row of the turn's combined search card: what
// was searched for and where the call stands.
struct SearchFoodsRowModel {
    struct Complete {
        SearchFoodsOutput output;
        friend bool operator==(const Complete&, const Complete&) = default;
    };
    struct Failed {
        QString message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Pending {
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    struct InFlight {
        friend bool operator==(const InFlight&, const InFlight&) = default;
    };
    using RowState = std::variant<Complete, Failed, Pending, InFlight>;

    QString callId;
    std::optional<QString> query;
    RowState state = Pending{};

    bool isFinished() const {
        return std::holds_alternative<Complete>(state) || std::holds_alternative<Failed>(state);
    }

    // Nothing for any part but a "searchFoods" tool part.
    static std::optional<SearchFoodsRowModel> fromPart(const UIMessage::Part& part);

    friend bool operator==(const SearchFoodsRowModel&, const SearchFoodsRowModel&) = default;
};
