#pragma once

#include "ChatScripts.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace localbackend {

class ChatService;
class DayService;

// Answers one chat turn without a model: picks the script for the user's
// words, runs its tool against the user's data, stores the user's new
// messages and the answer in the day's thread, and returns the answer as the
// frames of the UI message stream, in the order they are to be sent.
class ScriptedAssistant {
public:
    ScriptedAssistant(ChatScripts scripts, DayService& days, ChatService& chat);

    // `body` is the POST "/api/chat" body: {"messages": [...], "date"?}.
    QList<QJsonObject> answer(const QString& userId, const QJsonObject& body);

    // The text of the last user message of a turn body.
    static QString lastUserText(const QJsonObject& body);
    // Splits text into small pieces (a few words each) for the text deltas.
    static QStringList pieces(const QString& text);
    // Replaces each "{output.a.b}" with that value of `output`.
    static QString fill(const QString& text, const QJsonObject& output);

private:
    QJsonObject runTool(const QString& name, QJsonObject& input, const QString& userId,
                        const QString& date, const QString& userText);

    ChatScripts m_scripts;
    DayService& m_days;
    ChatService& m_chat;
};

} // namespace localbackend
