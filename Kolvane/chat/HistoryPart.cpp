/*
 * Turns one JSON object into a variant chosen by its "type". Exact names are tested first, then
 * the "tool-" prefix, and whatever remains is kept as Unknown with its type string, so a caller
 * can still tell what was there.
 */
#include "chat/HistoryPart.h"

#include <QUuid>

namespace {

// Any JSON value, JSON null included, when the key is there.
std::optional<JSONValue> anyValue(const JsonReader& json, const QString& key) {
    if (!json.contains(key))
        return std::nullopt;
    return json.member(key).read<JSONValue>();
}

} // namespace

HistoryPart HistoryPart::fromJson(const JsonReader& json) {
    const QString type = json.read<QString>(QStringLiteral("type"));
    const auto text = [&](const char* key, const QString& fallback) {
        return json.readOr<QString>(QLatin1String(key), fallback);
    };

    if (type == QLatin1String("text"))
        return {Text{text("text", QString())}};
    if (type == QLatin1String("reasoning"))
        return {Reasoning{text("text", QString()), text("state", QStringLiteral("done"))}};
    if (type == QLatin1String("file"))
        return {File{text("mediaType", QString()), text("url", QString()),
                     json.readIfPresent<QString>(QStringLiteral("filename"))}};
    if (type == QLatin1String("data-replyTo")) {
        // A reply whose data does not read becomes Unknown instead of failing the part.
        if (auto reply = json.tryRead<ReplyToData>(QStringLiteral("data")))
            return {std::move(*reply)};
        return {Unknown{type}};
    }
    if (type.startsWith(QLatin1String("tool-"))) {
        Tool tool;
        // Drops the five characters of "tool-": "tool-search" gives "search", and a bare "tool-"
        // an empty name.
        tool.name = type.mid(5);
        if (auto callId = json.readIfPresent<QString>(QStringLiteral("toolCallId")))
            tool.toolCallId = std::move(*callId);
        else
            tool.toolCallId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        tool.state = text("state", QString());
        tool.input = anyValue(json, QStringLiteral("input"));
        tool.output = anyValue(json, QStringLiteral("output"));
        return {std::move(tool)};
    }
    return {Unknown{type}};
}
