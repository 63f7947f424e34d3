#pragma once

#include "chat/ChatStreamError.h"
#include "chat/ChatTask.h"
#include "chat/HistoryMessage.h"
#include "chat/UIMessage.h"
#include "platform/OwnedTask.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class APIClient;
class ChatLocalCache;
class ChatFailedSends;
class ChatSession;
class ChatTranscript;

// Loads days from the backend's history: the shown day's hydration (which
// replaces the day with the server's messages), the recovery of an
// interrupted turn, and the fetch of a day's thread that turns use. Keeps
// which days were loaded, their load errors and each day's thread id.
class ChatHydrator : public QObject {
    Q_OBJECT
public:
    ChatHydrator(ChatSession& session, APIClient* api, ChatLocalCache* cache,
                 ChatTranscript* transcript, ChatFailedSends& failedSends,
                 QObject* parent = nullptr);
    ~ChatHydrator() override;

    bool isHydrating() const { return m_isHydrating; }
    const ChatTask& task() const { return m_task; }
    const QSet<QString>& hydratedDates() const { return m_hydratedDates; }
    const QHash<QString, ChatStreamError>& errorByDate() const { return m_errorByDate; }
    const QHash<QString, QString>& threadIdByDate() const { return m_threadIdByDate; }

    void setIsHydrating(bool value);
    void setErrorByDate(const QHash<QString, ChatStreamError>& errors);
    void forgetDay(const QString& day);
    // Cancels a running hydration.
    void cancel();

    // Loads the shown day unless it is loaded, a load runs or a turn runs.
    void hydrateCurrentDate();
    void retry();
    void seedAssistantMessage(const QString& text);
    // The day's history; none when the day has no thread.
    OwnedTaskOf<std::optional<QList<HistoryMessage>>> fetchDayHistory(QString day);
    // True when the backend holds the user message followed by an answer and
    // the shown day was replaced by the backend's messages.
    OwnedTaskOf<bool> reconcileAfterInterruption(QString userMessageId, QString day);

signals:
    void isHydratingChanged();
    void errorByDateChanged();
    // The shown day was replaced by the backend's `history`: the card
    // actions it records apply.
    void historyApplied(const QList<HistoryMessage>& history);
    // The backend held an interrupted turn's answer: the day's turn error
    // is over.
    void interruptionRecovered(const QString& day);

private:
    void setTask(const ChatTask& task);
    OwnedTask hydrate(QString day, ChatTask task);
    static QSet<QString> completedToolCallIds(const QList<UIMessage>& messages);
    static QSet<QString> newlyCompletedToolNames(const QList<UIMessage>& messages,
                                                 const QSet<QString>& previous);

    ChatSession& m_session;
    ChatFailedSends& m_failed;
    APIClient* m_api;
    ChatLocalCache* m_cache;
    ChatTranscript* m_transcript;
    bool m_isHydrating = false;
    ChatTask m_task;
    QSet<QString> m_hydratedDates;
    QHash<QString, ChatStreamError> m_errorByDate;
    QHash<QString, QString> m_threadIdByDate;
};
