#pragma once

#include "chat/ReplyToData.h"
#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// A chat message as the app holds, shows and caches it: one user message or
// one assistant answer made of ordered parts. The JSON form is what the local
// cache stores, so its keys and "kind" strings must not change, and reading it
// is strict: an unknown kind or role fails the whole value.
struct UIMessage {
    enum class Role {
        user,
        assistant
    };

    struct ToolState {
        enum class Kind {
            pending,
            complete,
            error
        };
        Kind kind = Kind::pending;
        QString text; // only for error

        static ToolState pending() { return {Kind::pending, {}}; }
        static ToolState complete() { return {Kind::complete, {}}; }
        static ToolState error(QString text) { return {Kind::error, std::move(text)}; }

        static ToolState fromJson(const JsonReader& json);
        QJsonObject toJson() const;
        friend bool operator==(const ToolState&, const ToolState&) = default;
    };

    struct TextPart {
        QString id; // the stream's part id
        QString text;
        friend bool operator==(const TextPart&, const TextPart&) = default;
    };
    struct ToolPart {
        QString callId;
        QString name;
        ToolState state;
        std::optional<JSONValue> input;
        std::optional<JSONValue> output;
        friend bool operator==(const ToolPart&, const ToolPart&) = default;
    };
    struct FilePart {
        QString mediaType;
        QString url; // a data URL, a file URL or a reference to an uploaded image
        std::optional<QString> filename;
        friend bool operator==(const FilePart&, const FilePart&) = default;
    };
    struct ReasoningPart {
        QString id;
        QString text;
        bool isStreaming = false;
        friend bool operator==(const ReasoningPart&, const ReasoningPart&) = default;
    };

    struct Part {
        enum class Kind {
            text,
            tool,
            file,
            reasoning,
            replyTo
        };
        std::variant<TextPart, ToolPart, FilePart, ReasoningPart, ReplyToData> value;

        static Part text(QString id, QString text);
        static Part tool(QString callId, QString name, ToolState state,
                         std::optional<JSONValue> input = std::nullopt,
                         std::optional<JSONValue> output = std::nullopt);
        static Part file(QString mediaType, QString url, std::optional<QString> filename);
        static Part reasoning(QString id, QString text, bool isStreaming);
        static Part replyTo(ReplyToData reply);

        Kind kind() const { return static_cast<Kind>(value.index()); }
        const TextPart* asText() const { return std::get_if<TextPart>(&value); }
        TextPart* asText() { return std::get_if<TextPart>(&value); }
        const ToolPart* asTool() const { return std::get_if<ToolPart>(&value); }
        ToolPart* asTool() { return std::get_if<ToolPart>(&value); }
        const FilePart* asFile() const { return std::get_if<FilePart>(&value); }
        FilePart* asFile() { return std::get_if<FilePart>(&value); }
        const ReasoningPart* asReasoning() const { return std::get_if<ReasoningPart>(&value); }
        ReasoningPart* asReasoning() { return std::get_if<ReasoningPart>(&value); }
        const ReplyToData* asReplyTo() const { return std::get_if<ReplyToData>(&value); }

        // Strict: "kind" and the keys of that kind as stored.
        static Part fromJson(const JsonReader& json);
        // Throws EncodingError when a tool input or output holds a number JSON cannot carry.
        QJsonObject toJson() const;
        // The same without the "text" of a text or reasoning part.
        QJsonObject toJsonWithoutText() const;
        friend bool operator==(const Part&, const Part&) = default;
    };

    QString id;
    Role role = Role::user;
    QList<Part> parts;

    // The first reply part, which the chat draws as the stub above a user message.
    std::optional<ReplyToData> replyTo() const;

    static UIMessage fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    // The stored form of a part list, as one JSON array; reading fails as a
    // whole when one part does not read.
    static QList<Part> partsFromJson(const QByteArray& json);
    static QByteArray partsToJson(const QList<Part>& parts);
    // The characters of the text and reasoning parts' texts together: the
    // bulk of a part list's stored form.
    static qsizetype textSize(const QList<Part>& parts);
    // The same bytes handed to `write` a bounded piece at a time, so that a
    // long answer's stored form need not be held whole anywhere; throws as
    // partsToJson does, possibly after some pieces.
    static void writePartsJson(const QList<Part>& parts,
                               const std::function<void(QByteArrayView)>& write);

    friend bool operator==(const UIMessage&, const UIMessage&) = default;
};

QString toString(UIMessage::Role role);
std::optional<UIMessage::Role> uiMessageRoleFromString(const QString& text);
