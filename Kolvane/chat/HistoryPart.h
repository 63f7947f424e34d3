#pragma once

#include "chat/ReplyToData.h"
#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QString>

#include <optional>
#include <variant>

// One part of a message in the backend's chat history, read leniently: a
// part type this app does not know becomes `unknown` rather than failing.
struct HistoryPart {
    struct Text {
        QString text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct File {
        QString mediaType;
        QString url;
        std::optional<QString> filename;
        friend bool operator==(const File&, const File&) = default;
    };
    struct Tool {
        QString toolCallId;
        QString name; // the "type" after "tool-"
        QString state;
        std::optional<JSONValue> input;
        std::optional<JSONValue> output;
        friend bool operator==(const Tool&, const Tool&) = default;
    };
    struct Reasoning {
        QString text;
        QString state;
        friend bool operator==(const Reasoning&, const Reasoning&) = default;
    };
    struct Unknown {
        QString type;
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };

    enum class Kind {
        text,
        file,
        tool,
        reasoning,
        replyTo,
        unknown
    };
    std::variant<Text, File, Tool, Reasoning, ReplyToData, Unknown> value;

    Kind kind() const { return static_cast<Kind>(value.index()); }

    // Fails only when "type" is missing or not a string, or when a key the
    // part's type reads holds a value of the wrong type.
    static HistoryPart fromJson(const JsonReader& json);

    friend bool operator==(const HistoryPart&, const HistoryPart&) = default;
};
