#pragma once

#include "ChatScripts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

namespace localbackend {

class ChatService;
class DayService;
class MemoryService;

// Answers one chat turn without a model: picks the script for the user's
// words, runs its tool against the user's data, stores the user's new
// messages and the answer in the day's thread, and returns the answer as the
// frames of the UI message stream, in the order they are to be sent.
class ScriptedAssistant {
public:
    ScriptedAssistant(ChatScripts scripts, DayService& days, ChatService& chat);

    // The frames of one answer, and for each the pause after it in ms (-1:
    // the backend's usual pause).
    struct Turn {
        QList<QJsonObject> frames;
        QList<int> pausesMs;
    };

    // `body` is the POST "/api/chat" body: {"messages": [...], "date"?}.
    Turn answerTurn(const QString& userId, const QJsonObject& body);
    QList<QJsonObject> answer(const QString& userId, const QJsonObject& body) {
        return answerTurn(userId, body).frames;
    }

    // Where the memory tools keep what they save.
    void setMemories(MemoryService* memories) { m_memories = memories; }
    // Where a checkup the assistant logs is kept: the user and a log-checkup
    // body ({localDate, checkins: [{fieldKey, value}]}).
    using CheckupLog = std::function<void(const QString&, const QJsonObject&)>;
    void setCheckupLog(CheckupLog log) { m_checkupLog = std::move(log); }

    // The text of the last user message of a turn body.
    static QString lastUserText(const QJsonObject& body);
    // How many images ("file" parts) the last user message holds.
    static int lastUserImageCount(const QJsonObject& body);
    // Splits text into small pieces (a few words each) for the text deltas.
    static QStringList pieces(const QString& text);
    // Replaces each "{output.a.b}" with that value of `output`, and each
    // "{output.a.b:one:many}" with the word for that count.
    static QString fill(const QString& text, const QJsonObject& output);
    // Replaces "{name}" with `count` and "{name:one:many}" with its word.
    static QString fillCount(const QString& text, const QString& name, int count);
    static QString pluralWord(double count, const QString& one, const QString& many);

private:
    // The meals of a plan sized by the backend ({sizedTo: "userMacros"}: to
    // the macros in the user's words; {sizedTo: "remaining", meal, share}: one
    // meal to a share of what is left of the day's targets).
    QJsonArray sizedMeals(const QJsonObject& input, const QString& userId, const QString& date,
                          const QString& userText);
    QJsonObject runTool(const QString& name, QJsonObject& input, const QString& userId,
                        const QString& date, const QString& userText);

    ChatScripts m_scripts;
    std::mutex m_mutex;
    QSet<QString> m_failedOnce; // user and message ids that already failed once
    DayService& m_days;
    ChatService& m_chat;
    MemoryService* m_memories = nullptr;
    CheckupLog m_checkupLog;
};

} // namespace localbackend
