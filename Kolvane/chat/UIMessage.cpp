#include "chat/UIMessage.h"

#include "net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

const QString kKind = QStringLiteral("kind");

QString partKindString(UIMessage::Part::Kind kind) {
    switch (kind) {
    case UIMessage::Part::Kind::text:
        return QStringLiteral("text");
    case UIMessage::Part::Kind::tool:
        return QStringLiteral("tool");
    case UIMessage::Part::Kind::file:
        return QStringLiteral("file");
    case UIMessage::Part::Kind::reasoning:
        return QStringLiteral("reasoning");
    case UIMessage::Part::Kind::replyTo:
        return QStringLiteral("replyTo");
    }
    return {};
}

QString toolStateKindString(UIMessage::ToolState::Kind kind) {
    switch (kind) {
    case UIMessage::ToolState::Kind::pending:
        return QStringLiteral("pending");
    case UIMessage::ToolState::Kind::complete:
        return QStringLiteral("complete");
    case UIMessage::ToolState::Kind::error:
        return QStringLiteral("error");
    }
    return {};
}

[[noreturn]] void failUnknownCase(const JsonReader& json, const QString& key, const QString& text,
                                  const QString& typeName) {
    json.member(key).failCorrupted(
        QStringLiteral("Cannot initialize %1 from invalid String value %2").arg(typeName, text));
}

} // namespace

QString toString(UIMessage::Role role) {
    return role == UIMessage::Role::user ? QStringLiteral("user") : QStringLiteral("assistant");
}

std::optional<UIMessage::Role> uiMessageRoleFromString(const QString& text) {
    if (text == QLatin1String("user"))
        return UIMessage::Role::user;
    if (text == QLatin1String("assistant"))
        return UIMessage::Role::assistant;
    return std::nullopt;
}

UIMessage::ToolState UIMessage::ToolState::fromJson(const JsonReader& json) {
    const QString kind = json.read<QString>(kKind);
    if (kind == QLatin1String("pending"))
        return pending();
    if (kind == QLatin1String("complete"))
        return complete();
    if (kind == QLatin1String("error"))
        return error(json.read<QString>(QStringLiteral("text")));
    failUnknownCase(json, kKind, kind, QStringLiteral("ToolState.Kind"));
}

QJsonObject UIMessage::ToolState::toJson() const {
    QJsonObject object{{kKind, toolStateKindString(kind)}};
    if (kind == Kind::error)
        object.insert(QStringLiteral("text"), text);
    return object;
}

UIMessage::Part UIMessage::Part::text(QString id, QString text) {
    return {TextPart{std::move(id), std::move(text)}};
}

UIMessage::Part UIMessage::Part::tool(QString callId, QString name, ToolState state,
                                      std::optional<JSONValue> input,
                                      std::optional<JSONValue> output) {
    return {ToolPart{std::move(callId), std::move(name), std::move(state), std::move(input),
                     std::move(output)}};
}

UIMessage::Part UIMessage::Part::file(QString mediaType, QString url,
                                      std::optional<QString> filename) {
    return {FilePart{std::move(mediaType), std::move(url), std::move(filename)}};
}

UIMessage::Part UIMessage::Part::reasoning(QString id, QString text, bool isStreaming) {
    return {ReasoningPart{std::move(id), std::move(text), isStreaming}};
}

UIMessage::Part UIMessage::Part::replyTo(ReplyToData reply) {
    return {std::move(reply)};
}

UIMessage::Part UIMessage::Part::fromJson(const JsonReader& json) {
    const QString kind = json.read<QString>(kKind);
    if (kind == QLatin1String("text"))
        return text(json.read<QString>(QStringLiteral("id")),
                    json.read<QString>(QStringLiteral("text")));
    if (kind == QLatin1String("tool"))
        return tool(json.read<QString>(QStringLiteral("callId")),
                    json.read<QString>(QStringLiteral("name")),
                    json.read<ToolState>(QStringLiteral("state")),
                    json.readIfPresent<JSONValue>(QStringLiteral("input")),
                    json.readIfPresent<JSONValue>(QStringLiteral("output")));
    if (kind == QLatin1String("file"))
        return file(json.read<QString>(QStringLiteral("mediaType")),
                    json.read<QString>(QStringLiteral("url")),
                    json.readIfPresent<QString>(QStringLiteral("filename")));
    if (kind == QLatin1String("reasoning"))
        return reasoning(json.read<QString>(QStringLiteral("id")),
                         json.readOr<QString>(QStringLiteral("text"), QString()),
                         json.readOr<bool>(QStringLiteral("isStreaming"), false));
    if (kind == QLatin1String("replyTo"))
        return replyTo(json.read<ReplyToData>(QStringLiteral("replyTo")));
    failUnknownCase(json, kKind, kind, QStringLiteral("Part.Kind"));
}

QJsonObject UIMessage::Part::toJson() const {
    QJsonObject object = toJsonWithoutText();
    if (const auto* part = asText())
        object.insert(QStringLiteral("text"), part->text);
    else if (const auto* part = asReasoning())
        object.insert(QStringLiteral("text"), part->text);
    return object;
}

QJsonObject UIMessage::Part::toJsonWithoutText() const {
    QJsonObject object{{kKind, partKindString(kind())}};
    if (const auto* part = asText()) {
        object.insert(QStringLiteral("id"), part->id);
    } else if (const auto* part = asTool()) {
        object.insert(QStringLiteral("callId"), part->callId);
        object.insert(QStringLiteral("name"), part->name);
        object.insert(QStringLiteral("state"), part->state.toJson());
        if (part->input)
            object.insert(QStringLiteral("input"), part->input->toJson());
        if (part->output)
            object.insert(QStringLiteral("output"), part->output->toJson());
    } else if (const auto* part = asFile()) {
        object.insert(QStringLiteral("mediaType"), part->mediaType);
        object.insert(QStringLiteral("url"), part->url);
        if (part->filename)
            object.insert(QStringLiteral("filename"), *part->filename);
    } else if (const auto* part = asReasoning()) {
        object.insert(QStringLiteral("id"), part->id);
        object.insert(QStringLiteral("isStreaming"), part->isStreaming);
    } else if (const auto* part = asReplyTo()) {
        object.insert(QStringLiteral("replyTo"), part->toJson());
    }
    return object;
}

std::optional<ReplyToData> UIMessage::replyTo() const {
    for (const Part& part : parts) {
        if (const auto* reply = part.asReplyTo())
            return *reply;
    }
    return std::nullopt;
}

UIMessage UIMessage::fromJson(const JsonReader& json) {
    UIMessage message;
    message.id = json.read<QString>(QStringLiteral("id"));
    const QString role = json.read<QString>(QStringLiteral("role"));
    const auto parsedRole = uiMessageRoleFromString(role);
    if (!parsedRole)
        failUnknownCase(json, QStringLiteral("role"), role, QStringLiteral("Role"));
    message.role = *parsedRole;
    message.parts = json.read<QList<Part>>(QStringLiteral("parts"));
    return message;
}

QJsonObject UIMessage::toJson() const {
    QJsonArray array;
    for (const Part& part : parts)
        array.append(part.toJson());
    return {{QStringLiteral("id"), id},
            {QStringLiteral("role"), toString(role)},
            {QStringLiteral("parts"), array}};
}

QList<UIMessage::Part> UIMessage::partsFromJson(const QByteArray& json) {
    return JsonReader::parse(json).read<QList<Part>>();
}

namespace {

// Writes `text` as a JSON string, escaped exactly as QJsonDocument escapes
// it, a bounded piece at a time: a long answer is never held as a JSON tree
// and an escaped copy besides its text.
void writeJsonString(const QString& text, const std::function<void(QByteArrayView)>& write) {
    constexpr qsizetype piece = 16 * 1024;
    write("\"");
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = std::min(start + piece, text.size());
        // A surrogate pair stays in one piece.
        if (end < text.size() && text.at(end - 1).isHighSurrogate())
            --end;
        const QByteArray quoted =
            QJsonDocument(QJsonArray{QJsonValue(text.mid(start, end - start))})
                .toJson(QJsonDocument::Compact);
        // ["…"]: the escaped piece without the brackets and quotes.
        write(QByteArrayView(quoted).sliced(2, quoted.size() - 4));
        start = end;
    }
    write("\"");
}

} // namespace

qsizetype UIMessage::textSize(const QList<Part>& parts) {
    qsizetype size = 0;
    for (const Part& part : parts) {
        if (const auto* text = part.asText())
            size += text->text.size();
        else if (const auto* reasoning = part.asReasoning())
            size += reasoning->text.size();
    }
    return size;
}

QByteArray UIMessage::partsToJson(const QList<Part>& parts) {
    QByteArray out;
    out.reserve(textSize(parts) + 64 * (parts.size() + 1));
    writePartsJson(parts, [&out](QByteArrayView piece) { out.append(piece); });
    return out;
}

void UIMessage::writePartsJson(const QList<Part>& parts,
                               const std::function<void(QByteArrayView)>& write) {
    // Text and reasoning parts write their text straight into the output;
    // "text" is the last key of either object, as QJsonDocument orders keys.
    write("[");
    bool first = true;
    for (const Part& part : parts) {
        if (!first)
            write(",");
        first = false;
        const QString* text = nullptr;
        if (const auto* textPart = part.asText())
            text = &textPart->text;
        else if (const auto* reasoning = part.asReasoning())
            text = &reasoning->text;
        const QByteArray head = JsonWriter::encode(part.toJsonWithoutText());
        if (!text) {
            write(head);
            continue;
        }
        write(QByteArrayView(head).chopped(1)); // without the closing brace
        write(",\"text\":");
        writeJsonString(*text, write);
        write("}");
    }
    write("]");
}
