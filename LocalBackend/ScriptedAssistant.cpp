#include "ScriptedAssistant.h"

#include "BackendStore.h"
#include "ChatService.h"
#include "DayService.h"
#include "RouteError.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace localbackend {

namespace {

QJsonObject frame(const QString& type, QJsonObject fields = {}) {
    fields.insert(QStringLiteral("type"), type);
    return fields;
}

// The first whole number in the user's words ("log 2 eggs"), 1 without one.
int countIn(const QString& text) {
    static const QRegularExpression number(QStringLiteral("\\b(\\d{1,2})\\b"));
    const QRegularExpressionMatch match = number.match(text);
    const int n = match.hasMatch() ? match.captured(1).toInt() : 1;
    return n >= 1 ? n : 1;
}

QString textOf(const QJsonValue& value) {
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == std::floor(number))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'f', 1);
    }
    if (value.isString())
        return value.toString();
    return {};
}

// Streams `text` as one text or reasoning block and records it as a part.
void block(QList<QJsonObject>& frames, QJsonArray& parts, const QString& kind, const QString& id,
           const QString& text) {
    if (text.isEmpty())
        return;
    frames.append(frame(kind + QStringLiteral("-start"), {{QStringLiteral("id"), id}}));
    for (const QString& piece : ScriptedAssistant::pieces(text))
        frames.append(frame(kind + QStringLiteral("-delta"),
                            {{QStringLiteral("id"), id}, {QStringLiteral("delta"), piece}}));
    frames.append(frame(kind + QStringLiteral("-end"), {{QStringLiteral("id"), id}}));
    QJsonObject part{{QStringLiteral("type"), kind}, {QStringLiteral("text"), text}};
    if (kind == QLatin1String("reasoning"))
        part.insert(QStringLiteral("state"), QStringLiteral("done"));
    parts.append(part);
}

} // namespace

ScriptedAssistant::ScriptedAssistant(ChatScripts scripts, DayService& days, ChatService& chat)
    : m_scripts(std::move(scripts))
    , m_days(days)
    , m_chat(chat) {}

QString ScriptedAssistant::lastUserText(const QJsonObject& body) {
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QJsonObject message = messages.at(i).toObject();
        if (message.value(QStringLiteral("role")).toString() != QLatin1String("user"))
            continue;
        QStringList texts;
        for (const QJsonValue& part : message.value(QStringLiteral("parts")).toArray()) {
            if (part.toObject().value(QStringLiteral("type")).toString() == QLatin1String("text"))
                texts.append(part.toObject().value(QStringLiteral("text")).toString());
        }
        return texts.join(u' ');
    }
    return {};
}

QStringList ScriptedAssistant::pieces(const QString& text) {
    QStringList out;
    QString current;
    int words = 0;
    for (const QChar c : text) {
        current.append(c);
        if (c == u' ' && ++words == 3) {
            out.append(current);
            current.clear();
            words = 0;
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

QString ScriptedAssistant::fill(const QString& text, const QJsonObject& output) {
    static const QRegularExpression placeholder(QStringLiteral("\\{output((?:\\.\\w+)+)\\}"));
    QString result;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(last, match.capturedStart() - last);
        QJsonValue value = output;
        for (const QString& key : match.captured(1).mid(1).split(u'.'))
            value = value.toObject().value(key);
        const QString filled = textOf(value);
        result += filled.isEmpty() ? match.captured(0) : filled;
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

QJsonObject ScriptedAssistant::runTool(const QString& name, QJsonObject& input,
                                       const QString& userId, const QString& date,
                                       const QString& userText) {
    if (name == QLatin1String("proposeMealPlan"))
        return m_days.proposeMealPlan(userId, date, input.value(QStringLiteral("meals")).toArray());
    if (name == QLatin1String("getTodayTotals"))
        return m_days.todayTotals(userId, date);
    if (name == QLatin1String("addMealEntries")) {
        // Amounts per unit become the amount for the number the user named.
        QJsonArray entries;
        for (const QJsonValue& value : input.value(QStringLiteral("entries")).toArray()) {
            QJsonObject entry = value.toObject();
            if (entry.contains(QStringLiteral("gramsPerUnit"))) {
                entry.insert(QStringLiteral("amountG"),
                             entry.take(QStringLiteral("gramsPerUnit")).toDouble() *
                                 countIn(userText));
            }
            entries.append(entry);
        }
        input.insert(QStringLiteral("entries"), entries);
        input.insert(QStringLiteral("date"), date);
        return m_days.addMealEntries(userId, entries, date, true, QStringLiteral("chat"));
    }
    throw RouteError::toolError(QStringLiteral("unknown_tool"));
}

QList<QJsonObject> ScriptedAssistant::answer(const QString& userId, const QJsonObject& body) {
    const QString requested = body.value(QStringLiteral("date")).toString();
    const QString date = DayService::isDayKey(requested) ? requested : m_days.todayKey();
    const QString userText = lastUserText(body);
    const ChatScripts::Script& script = m_scripts.pick(userText);
    const QString messageId = QStringLiteral("msg-") + BackendStore::newId();

    QList<QJsonObject> frames;
    QJsonArray parts;
    frames.append(frame(QStringLiteral("start"), {{QStringLiteral("messageId"), messageId}}));
    frames.append(frame(QStringLiteral("start-step")));
    block(frames, parts, QStringLiteral("reasoning"), QStringLiteral("reasoning-0"),
          script.reasoning);
    block(frames, parts, QStringLiteral("text"), QStringLiteral("text-0"), script.before);
    if (script.toolName) {
        const QString& name = *script.toolName;
        const QString callId = QStringLiteral("call_") + BackendStore::newId().remove(u'-');
        QJsonObject input = script.toolInput;
        QJsonObject part{{QStringLiteral("type"), QStringLiteral("tool-") + name},
                         {QStringLiteral("toolCallId"), callId}};
        frames.append(
            frame(QStringLiteral("tool-input-start"),
                  {{QStringLiteral("toolCallId"), callId}, {QStringLiteral("toolName"), name}}));
        QJsonObject output;
        std::optional<QString> failure;
        try {
            output = runTool(name, input, userId, date, userText);
        } catch (const RouteError& error) {
            failure = error.code();
        }
        frames.append(
            frame(QStringLiteral("tool-input-available"), {{QStringLiteral("toolCallId"), callId},
                                                           {QStringLiteral("toolName"), name},
                                                           {QStringLiteral("input"), input}}));
        part.insert(QStringLiteral("input"), input);
        if (failure) {
            frames.append(frame(
                QStringLiteral("tool-output-error"),
                {{QStringLiteral("toolCallId"), callId}, {QStringLiteral("errorText"), *failure}}));
            part.insert(QStringLiteral("state"), QStringLiteral("output-error"));
            part.insert(QStringLiteral("errorText"), *failure);
        } else {
            frames.append(frame(
                QStringLiteral("tool-output-available"),
                {{QStringLiteral("toolCallId"), callId}, {QStringLiteral("output"), output}}));
            part.insert(QStringLiteral("state"), QStringLiteral("output-available"));
            part.insert(QStringLiteral("output"), output);
        }
        parts.append(part);
        frames.append(frame(QStringLiteral("finish-step")));
        frames.append(frame(QStringLiteral("start-step")));
        const QString after = failure ? QStringLiteral("That didn't work (%1).").arg(*failure)
                                      : fill(script.after, output);
        block(frames, parts, QStringLiteral("text"), QStringLiteral("text-1"), after);
    }
    frames.append(frame(QStringLiteral("finish-step")));
    frames.append(frame(QStringLiteral("finish")));

    QJsonArray turn = body.value(QStringLiteral("messages")).toArray();
    turn.append(QJsonObject{{QStringLiteral("id"), messageId},
                            {QStringLiteral("role"), QStringLiteral("assistant")},
                            {QStringLiteral("parts"), parts}});
    m_chat.storeMessages(userId, date, turn);
    return frames;
}

} // namespace localbackend
