/*
 * Reads a served message from JSON and turns it into the chat's own message form. Reading keeps
 * the parts twice, decoded and as plain JSON; the conversion walks the decoded ones in order and
 * picks a chat part by the type each holds. The creation time and the plain JSON are not carried
 * over.
 */
#include "chat/HistoryMessage.h"

#include "chat/ChatHistoryLog.h"
#include "net/LogRedaction.h"

HistoryMessage HistoryMessage::fromJson(const JsonReader& json) {
    HistoryMessage message;
    message.id = json.read<QString>(QStringLiteral("id"));
    message.role = json.read<QString>(QStringLiteral("role"));
    message.parts = json.read<QList<HistoryPart>>(QStringLiteral("parts"));
    // A failed second read leaves this list empty instead of failing the message.
    message.rawParts =
        json.tryRead<QList<JSONValue>>(QStringLiteral("parts")).value_or(QList<JSONValue>());
    message.createdAt = json.readIfPresent<QString>(QStringLiteral("createdAt"));
    return message;
}

UIMessage HistoryMessage::toUIMessage() const {
    UIMessage message;
    message.id = id;
    // Any role other than exactly "user" becomes an assistant message.
    message.role =
        role == QLatin1String("user") ? UIMessage::Role::user : UIMessage::Role::assistant;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const HistoryPart& part = parts[i];
        if (const auto* text = std::get_if<HistoryPart::Text>(&part.value)) {
            // The index counts dropped parts too: for message "m1" with an empty text, a reasoning
            // and a text, the ids are "m1-r1" and "m1-t2".
            if (!text->text.isEmpty())
                message.parts.append(
                    UIMessage::Part::text(QStringLiteral("%1-t%2").arg(id).arg(i), text->text));
        } else if (const auto* reasoning = std::get_if<HistoryPart::Reasoning>(&part.value)) {
            message.parts.append(UIMessage::Part::reasoning(QStringLiteral("%1-r%2").arg(id).arg(i),
                                                            reasoning->text, false));
        } else if (const auto* file = std::get_if<HistoryPart::File>(&part.value)) {
            message.parts.append(UIMessage::Part::file(file->mediaType, file->url, file->filename));
        } else if (const auto* tool = std::get_if<HistoryPart::Tool>(&part.value)) {
            // An error state wins even when there is an output, and its letter case is ignored.
            // Otherwise the output alone decides: present means complete, absent means pending.
            UIMessage::ToolState state = tool->state.toLower().contains(QLatin1String("error"))
                                             ? UIMessage::ToolState::error(tool->state)
                                             : (tool->output ? UIMessage::ToolState::complete()
                                                             : UIMessage::ToolState::pending());
            message.parts.append(UIMessage::Part::tool(
                tool->toolCallId, tool->name, std::move(state), tool->input, tool->output));
        } else if (const auto* reply = std::get_if<ReplyToData>(&part.value)) {
            message.parts.append(UIMessage::Part::replyTo(*reply));
        } else if (const auto* unknown = std::get_if<HistoryPart::Unknown>(&part.value)) {
            // The type name is backend text, so it passes through redaction before it is logged;
            // the remaining parts are still converted.
            qCCritical(lcChatHistory, "unknown history part type: %s",
                       qUtf8Printable(LogRedaction::text(unknown->type)));
        }
    }
    return message;
}
