#include "chat/views/TurnLayout.h"

#include "chat/tools/CardToolNames.h"
#include "day/DayStateStore.h"

QString TurnLayout::CardPart::id() const {
    if (const auto* tool = part.asTool())
        return QStringLiteral("card-") + tool->callId;
    return QStringLiteral("card-idx-") + QString::number(partIndex);
}

TurnLayout TurnLayout::build(const QList<UIMessage::Part>& parts, const DayStateStore* dayState) {
    TurnLayout layout;
    std::optional<QMap<QString, QString>> display;
    if (dayState && dayState->state())
        display = dayState->state()->toolDisplay;
    int lastText = -1;
    for (int i = 0; i < parts.size(); ++i)
        if (parts[i].asText())
            lastText = i;
    for (int i = 0; i < parts.size(); ++i) {
        const UIMessage::Part& part = parts[i];
        if (const auto* text = part.asText()) {
            if (i == lastText)
                layout.finalText = FinalText{text->id, text->text, i};
            else
                layout.activity.append({text->id, text->text, false, i});
        } else if (const auto* reasoning = part.asReasoning()) {
            layout.activity.append({reasoning->id, reasoning->text, reasoning->isStreaming, i});
        } else if (const auto* tool = part.asTool()) {
            const bool card = display ? display->value(tool->name) == QStringLiteral("card")
                                      : cardToolNames().contains(tool->name);
            if (card)
                layout.cards.append({part, i});
            else
                layout.activity.append({tool->callId, tool->name, false, i});
        } else if (part.asFile()) {
            layout.cards.append({part, i});
        }
    }
    return layout;
}
