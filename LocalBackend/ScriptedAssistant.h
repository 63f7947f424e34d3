#pragma once

#include "ChatScripts.h"
#include "DayServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace localbackend {

class ChatService;
class MemoryService;

// Answers one chat turn without a model: picks the script for the user's
// words, runs its tool against the user's data, stores the user's new
// messages and the answer in the day's thread, and returns the answer as the
// frames of the UI message stream, in the order they are to be sent.
class ScriptedAssistant {
public:
    ScriptedAssistant(ChatScripts scripts, DayServices day, ChatService& chat);

    // How much of an answer reached the user. The turn's messages are stored
    // as far as the frames sent go: in full once every frame is sent, and
    // what was sent by then once the answer stops early (the user pressed
    // Stop, the connection went) or the turn is dropped.
    class Delivery {
    public:
        using Store = std::function<void(qsizetype framesSent)>;
        Delivery(qsizetype frameCount, Store store);
        ~Delivery();
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

        // The first `count` frames were sent.
        void sent(qsizetype count);
        // No further frame will be sent.
        void stopped();

    private:
        std::mutex m_mutex;
        qsizetype m_frameCount;
        qsizetype m_sent = 0;
        Store m_store;
    };

    // The frames of one answer, and for each the pause after it in ms (-1:
    // the backend's usual pause). Whoever sends the frames reports them to
    // `delivery`, which stores what was sent.
    struct Turn {
        QList<QJsonObject> frames;
        QList<int> pausesMs;
        std::shared_ptr<Delivery> delivery;
        void sent(qsizetype count) const {
            if (delivery)
                delivery->sent(count);
        }
        void stopped() const {
            if (delivery)
                delivery->stopped();
        }
    };

    // `body` is the POST "/api/chat" body: {"messages": [...], "date"?}.
    Turn answerTurn(const QString& userId, const QJsonObject& body);
    // The whole answer, as sent in full.
    QList<QJsonObject> answer(const QString& userId, const QJsonObject& body) {
        const Turn turn = answerTurn(userId, body);
        turn.sent(turn.frames.size());
        return turn.frames;
    }
    // The message parts the first `count` frames of an answer carry: text
    // and reasoning as far as their deltas went, each tool call once its
    // input was sent, with its output or error once that was.
    static QJsonArray partsSent(const QList<QJsonObject>& frames, qsizetype count);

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
    // Replaces each "{output.a.b}" with that value of `output`, each
    // "{output.a.b:one:many}" with the word for that count, and each
    // "{output.a.b|left|over}" with the amount without its sign and the
    // words for its side ("over" when below zero).
    static QString fill(const QString& text, const QJsonObject& output);
    // Replaces "{name}" with `count` and "{name:one:many}" with its word.
    static QString fillCount(const QString& text, const QString& name, int count);
    // "{day}", "{theDay}" and "{Day}" as the day `date` is to `today`.
    static QString fillDay(const QString& text, const QString& date, const QString& today);
    static QString pluralWord(double count, const QString& one, const QString& many);

private:
    // The meals of a plan sized by the backend ({sizedTo: "userMacros"}: to
    // the macros in the user's words; {sizedTo: "remaining", meal, share}: one
    // meal to a share of what is left of the day's targets).
    QJsonArray sizedMeals(const QJsonObject& input, const QString& userId, const QString& date,
                          const QString& userText);
    // The meals a proposeMealPlan step plans: its own or the sized ones,
    // less the meals of the day already eaten or skipped.
    QJsonArray openMeals(const QJsonObject& input, const QString& userId, const QString& date,
                         const QString& userText);
    // `script`, or the day's totals when it would plan meals none of which
    // is still open.
    const ChatScripts::Script& plansNothing(const ChatScripts::Script& script,
                                            const QString& userId, const QString& date,
                                            const QString& userText);
    QJsonObject runTool(const QString& name, QJsonObject& input, const QString& userId,
                        const QString& date, const QString& userText);

    ChatScripts m_scripts;
    std::mutex m_mutex;
    QSet<QString> m_failedOnce; // user and message ids that already failed once
    DayServices m_day;
    ChatService& m_chat;
    MemoryService* m_memories = nullptr;
    CheckupLog m_checkupLog;
};

} // namespace localbackend
