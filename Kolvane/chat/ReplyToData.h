#pragma once

#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Which message, or which part of a message, a user message answers. Built
// when the user swipes to reply, kept as the staged reply until the next send,
// carried by the outgoing turn and read back from the history.
struct ReplyToData {
    QString messageId;
    std::optional<qint64> partIndex; // absent when the whole message is quoted
    QString role;                    // "user" or "assistant", as the quoted message has it
    QString quote;                   // already shortened by truncatedQuote when staged
    std::optional<QString> label;    // short caption, only for tool results

    // "messageId", "role" and "quote" are required strings; "partIndex" and
    // "label" may be missing or null, but a present value of another type
    // fails the record.
    static ReplyToData fromJson(const JsonReader& json);
    // Leaves "partIndex" and "label" out when absent (never null).
    QJsonObject toJson() const;

    // Shortens a text for the reply pill: line breaks become spaces, the ends
    // lose their spaces and tabs, and a text longer than 160 user-perceived
    // characters is cut at its last space before that limit and ends in "…".
    static QString truncatedQuote(const QString& text);

    // The caption and one-line summary of an assistant tool result, for a
    // reply to its card; unknown tools read as their humanized name.
    struct ToolSummary {
        QString label;
        QString quote;
        friend bool operator==(const ToolSummary&, const ToolSummary&) = default;
    };
    static ToolSummary toolSummary(const QString& toolName, const std::optional<JSONValue>& input,
                                   const std::optional<JSONValue>& output);
    // "logWeight" reads "Log weight".
    static QString humanizedToolName(const QString& name);

    friend bool operator==(const ReplyToData&, const ReplyToData&) = default;
};

size_t qHash(const ReplyToData& reply, size_t seed = 0);
