#pragma once

#include "chat/ChatDeltaBuffer.h"
#include "chat/ChatStreamError.h"
#include "chat/ChatTask.h"
#include "chat/ChatTurnMessage.h"
#include "chat/UIMessage.h"
#include "chat/UIStreamEvent.h"
#include "platform/BackgroundTaskGrant.h"
#include "platform/OwnedTask.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class APIClient;
class AppStateProvider;
class ChatLocalCache;
class ChatStreamClient;
class ChatFailedSends;
class ChatHydrator;
class ChatPendingQueue;
class ChatSession;
class ChatTranscript;
class Clock;
class UserNotificationCenter;

// Runs one turn at a time: uploads its inline images, sends the day's
// history with the new messages, applies the stream's events to the day the
// turn was started for (text through the delta buffer), and ends the turn on
// every road (finished, failed, cancelled) with the background grant given
// back. Keeps the running turn's task, its message and day, the answers'
// durations and each day's turn error; marks the messages whose turn failed
// in ChatFailedSends.
class ChatTurnRunner : public QObject {
    Q_OBJECT
public:
    struct Services {
        ChatStreamClient* client = nullptr;
        APIClient* api = nullptr;
        ChatLocalCache* cache = nullptr;
        BackgroundTaskGrant* backgroundTasks = nullptr;
        AppStateProvider* appState = nullptr;
        UserNotificationCenter* notifications = nullptr;
        const Clock* clock = nullptr;
    };

    // The siblings the turn works with; each must outlive the runner.
    struct Parts {
        ChatSession* session = nullptr;
        ChatTranscript* transcript = nullptr;
        ChatHydrator* hydrator = nullptr;
        ChatPendingQueue* queue = nullptr;
        ChatFailedSends* failedSends = nullptr;
    };

    ChatTurnRunner(const Services& services, const Parts& parts, QObject* parent = nullptr);
    ~ChatTurnRunner() override;

    const ChatTask& currentTask() const { return m_currentTask; }
    const std::optional<QString>& streamingTurnId() const { return m_streamingTurnId; }
    const QHash<QString, double>& turnDurations() const { return m_turnDurations; }
    const QHash<QString, QDateTime>& turnActivityStartedAt() const {
        return m_turnActivityStartedAt;
    }
    const QSet<QString>& lastTurnCompletedTools() const { return m_lastTurnCompletedTools; }
    const QHash<QString, ChatStreamError>& streamErrorByDate() const { return m_streamErrorByDate; }
    BackgroundTaskGrant::Identifier streamBackgroundTaskID() const {
        return m_streamBackgroundTaskID;
    }
    const std::optional<QString>& streamingDate() const { return m_streamingDate; }
    const std::optional<QString>& pendingOffDayCompletion() const {
        return m_pendingOffDayCompletion;
    }
    ChatDeltaBuffer& deltas() { return m_deltas; }
    const ChatDeltaBuffer& deltas() const { return m_deltas; }

    void setLastTurnCompletedTools(const QSet<QString>& tools);
    void setStreamErrorByDate(const QHash<QString, ChatStreamError>& errors);
    void setStreamError(const QString& day, const ChatStreamError& error);
    void removeStreamError(const QString& day);
    void setStreamingTurnId(const std::optional<QString>& id);
    void setPendingOffDayCompletion(const std::optional<QString>& day);

    // Makes a new task the running one and starts the turn for `day` one
    // turn of the event loop later.
    void launch(QList<ChatTurnMessage> messages, QString day);
    // The banner's retry: recovers the turn from history, else runs it again.
    void launchResume(ChatTurnMessage wire, QString day);
    // Cancels the running turn (its stream too) and forgets it.
    void cancel();
    // Applies one event of the running turn's stream to `day`.
    void applyStreamEvent(const UIStreamEvent& event, const QString& day);

    static QList<ChatTurnMessage> sanitizeWireHistory(const QList<ChatTurnMessage>& messages);
    static QString turnFinishedText(const QSet<QString>& tools);

signals:
    void streamingTurnIdChanged();
    void turnDurationsChanged();
    void streamErrorByDateChanged();
    void streamingDateChanged();
    void pendingOffDayCompletionChanged();

private:
    void setCurrentTask(const ChatTask& task);
    void setStreamBackgroundTaskID(BackgroundTaskGrant::Identifier id);
    void setStreamingDate(const std::optional<QString>& day);

    OwnedTask startTurn(QList<ChatTurnMessage> messages, QString day, ChatTask task);
    QCoro::Task<> streamTurn(QList<ChatTurnMessage> messages, QString day, ChatTask task);
    OwnedTaskOf<QList<ChatTurnMessage>> uploadInlineImages(QList<ChatTurnMessage> messages);
    OwnedTask handleTurnError(std::exception_ptr error, QString day, QString trailingId,
                              QStringList sentIds, ChatTask task);
    OwnedTask resumeTask(ChatTurnMessage wire, QString day, ChatTask task);
    void beginStreamBackgroundTask();
    void endStreamBackgroundTask();
    void exitTurn(const QString& trailingId, const QString& day, const ChatTask& task);
    // Closes the reasoning and fails the tool cards of the turn's answers
    // that are still open when the turn is over.
    void closeOpenParts(const QString& day, const ChatTask& task);
    // The turn is the running one (or none runs), so its end may release
    // the in-flight state, the batch stash, the streaming day and the grant.
    bool ownsTurnState(const ChatTask& task) const;
    void postTurnFinishedNotification(const QString& messageId, const QSet<QString>& tools);
    void applyEvent(const UIStreamEvent& event, const QString& day, const ChatTask& task);
    void finishMessage(const QString& messageId, const QString& day, const ChatTask& task);
    void markTurnActivityStarted(const QString& messageId);

    // Where the latest card of each call id stands among an answer's parts,
    // so that a call's input, outputs and failure find their card at once
    // however many cards the answer started before it. A later step may
    // reuse an earlier step's call id: its card is the latest one.
    struct ToolCards {
        qsizetype parts = 0; // how many of the answer's parts were read
        QHash<QString, qsizetype> latest;
    };
    ToolCards& toolCards(const UIMessage& message);
    UIMessage::ToolPart* latestToolPart(UIMessage& message, const QString& callId);

    ChatSession& m_session;
    ChatHydrator& m_hydrator;
    ChatPendingQueue& m_queue;
    ChatFailedSends& m_failed;
    Services m_services;
    ChatTranscript* m_transcript;
    ChatDeltaBuffer m_deltas;

    ChatTask m_currentTask;
    std::optional<QString> m_streamingTurnId;
    QHash<QString, double> m_turnDurations;
    QHash<QString, QDateTime> m_turnActivityStartedAt;
    QSet<QString> m_lastTurnCompletedTools;
    QHash<QString, ChatStreamError> m_streamErrorByDate;
    BackgroundTaskGrant::Identifier m_streamBackgroundTaskID = BackgroundTaskGrant::invalid;
    std::optional<QString> m_streamingDate;
    std::optional<QString> m_pendingOffDayCompletion;
    // Answers whose "turn finished" notice was decided: a stream delivers its
    // end twice, and the user gets one notice.
    QSet<QString> m_finishedNoticeIds;
    // By answer id, while the answer streams.
    QHash<QString, ToolCards> m_toolCards;
};
