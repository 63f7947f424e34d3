#pragma once

#include "chat/ChatCardActions.h"
#include "chat/ChatDayModel.h"
#include "chat/ChatDeltaBuffer.h"
#include "chat/ChatFailedSends.h"
#include "chat/ChatHydrator.h"
#include "chat/ChatPendingQueue.h"
#include "chat/ChatSession.h"
#include "chat/ChatStreamError.h"
#include "chat/ChatTask.h"
#include "chat/ChatTranscript.h"
#include "chat/ChatTurnMessage.h"
#include "chat/ChatTurnRunner.h"
#include "chat/HistoryMessage.h"
#include "chat/PendingMessage.h"
#include "chat/ReplyToData.h"
#include "chat/UIMessage.h"
#include "chat/UIStreamEvent.h"
#include "chat/tools/CardActionRecord.h"
#include "chat/tools/CardProposals.h"
#include "net/CardActionChatRef.h"
#include "net/CardActionType.h"
#include "platform/BackgroundTaskGrant.h"
#include "platform/OwnedTask.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class AppStateProvider;
class ChatImageFolder;
class ChatLocalCache;
class ChatStreamClient;
class Clock;
class RestMutationSignal;
class UserNotificationCenter;

// The chat's store: the one object the chat screens observe and call. It
// holds what the user is doing (the shown day, the staged reply, whether a
// turn runs, the last text sent) and hands each job to one collaborator:
//   ChatTranscript    the messages of every loaded day, with row signals;
//   ChatTurnRunner    the running turn, its delta buffer and its errors;
//   ChatPendingQueue  the messages waiting to be sent and the batch stash;
//   ChatHydrator      each day's history from the backend, and recovery;
//   ChatCardActions   the tool cards' records and actions (cards() hands it
//                     out: screens act on it directly);
//   ChatSession       the shown day, whether a turn runs, the app's hooks,
//                     which the parts share.
// Each part gets the siblings it needs through its constructor and never
// calls back into the store.
// One per chat shell, on the GUI thread. A turn writes all its effects to the
// day it was started for, whatever day is shown meanwhile.
//
// An observed field's change signal is its part's: watchers connect to
// session(), transcript(), turns(), queue(), hydrator() or cards(); the store
// itself signals only the staged reply. A setter notifies only when the
// value differs; changes made in place (append, insert, remove, one map
// entry) always notify.
class ChatStreamingStore : public QObject {
    Q_OBJECT
public:
    using TaskHandle = ChatTaskHandle;
    using Task = ChatTask;
    using PendingDeltaKey = ChatDeltaBuffer::Key;
    using InFlightBatchStash = ChatPendingQueue::BatchStash;

    using SignOutHandler = ChatSession::SignOutHandler;
    using ToolStartedHandler = ChatSession::ToolStartedHandler;
    // Runs `flush` once after the delta buffer's delay; tests replace it to
    // fire the flush themselves.
    using DeltaFlushScheduler = ChatDeltaBuffer::Scheduler;

    // What the store works with; the app's composition root builds them once
    // and each must outlive the store.
    struct Services {
        ChatStreamClient* client = nullptr;
        APIClient* api = nullptr;
        ChatLocalCache* cache = nullptr;
        ChatImageFolder* images = nullptr;
        // Bumped when a card action changed the day on the backend.
        RestMutationSignal* mutations = nullptr;
        BackgroundTaskGrant* backgroundTasks = nullptr;
        AppStateProvider* appState = nullptr;
        UserNotificationCenter* notifications = nullptr;
        const Clock* clock = nullptr;
    };

    // Restores the card actions; loads no messages and sends nothing.
    explicit ChatStreamingStore(const Services& services, QObject* parent = nullptr);
    ~ChatStreamingStore() override;

    // --- Observed state ----------------------------------------------------
    const QHash<QString, QList<UIMessage>>& messagesByDate() const { return m_transcript->days(); }
    bool inFlight() const { return m_session->inFlight(); }
    bool isHydrating() const { return m_hydrator->isHydrating(); }
    const QSet<QString>& lastTurnCompletedTools() const {
        return m_turns->lastTurnCompletedTools();
    }
    const std::optional<QString>& streamingTurnId() const { return m_turns->streamingTurnId(); }
    const QHash<QString, double>& turnDurations() const { return m_turns->turnDurations(); }
    const QHash<QString, QDateTime>& turnActivityStartedAt() const {
        return m_turns->turnActivityStartedAt();
    }
    const QList<PendingMessage>& pendingQueue() const { return m_queue->rows(); }
    bool queuePausedAfterStop() const { return m_queue->paused(); }
    const QHash<QString, ChatStreamError>& streamErrorByDate() const {
        return m_turns->streamErrorByDate();
    }
    const QHash<QString, ChatStreamError>& hydrationErrorByDate() const {
        return m_hydrator->errorByDate();
    }
    const std::optional<ReplyToData>& stagedReply() const { return m_stagedReply; }
    const Task& currentTask() const { return m_turns->currentTask(); }
    const Task& hydrationTask() const { return m_hydrator->task(); }
    const std::optional<QString>& lastUserText() const { return m_lastUserText; }
    const QSet<QString>& hydratedDates() const { return m_hydrator->hydratedDates(); }
    const std::optional<InFlightBatchStash>& inFlightBatchStash() const { return m_queue->stash(); }
    BackgroundTaskGrant::Identifier streamBackgroundTaskID() const {
        return m_turns->streamBackgroundTaskID();
    }
    bool deltaFlushScheduled() const { return m_turns->deltas().flushScheduled(); }
    const QList<PendingDeltaKey>& pendingDeltaOrder() const { return m_turns->deltas().order(); }
    const QString& currentDate() const { return m_session->currentDate(); }
    const std::optional<QString>& streamingDate() const { return m_turns->streamingDate(); }
    const std::optional<QString>& pendingOffDayCompletion() const {
        return m_turns->pendingOffDayCompletion();
    }
    const QHash<QString, QString>& threadIdByDate() const { return m_hydrator->threadIdByDate(); }
    const SignOutHandler& signOutHandler() const { return m_session->signOutHandler(); }
    const ToolStartedHandler& onAssistantToolStarted() const { return m_session->onToolStarted(); }
    void setInFlight(bool value);
    void setIsHydrating(bool value);
    void setCurrentDate(const QString& day);
    void setStagedReply(const std::optional<ReplyToData>& reply);
    void setLastTurnCompletedTools(const QSet<QString>& tools);
    void setStreamErrorByDate(const QHash<QString, ChatStreamError>& errors);
    void setHydrationErrorByDate(const QHash<QString, ChatStreamError>& errors);
    void setSignOutHandler(SignOutHandler handler);
    void setOnAssistantToolStarted(ToolStartedHandler handler);

    // The visibility this device remembers for a food; nothing when none.
    std::optional<bool> foodVisibility(const QString& foodId) const;
    void setDeltaFlushScheduler(DeltaFlushScheduler scheduler);

    // The parts, for their change signals. The transcript also has the row
    // signals, for a list of one day (ChatDayModel).
    const ChatSession& session() const { return *m_session; }
    const ChatTranscript& transcript() const { return *m_transcript; }
    const ChatTurnRunner& turns() const { return *m_turns; }
    const ChatPendingQueue& queue() const { return *m_queue; }
    const ChatHydrator& hydrator() const { return *m_hydrator; }
    // The tool cards' records and actions: screens and cards act on it
    // directly. The app shell installs its guest-session probe there.
    ChatCardActions& cards() { return *m_cards; }
    const ChatCardActions& cards() const { return *m_cards; }

    // --- Days --------------------------------------------------------------
    // Shows `day`: its cached messages at once, then its history. Messages
    // queued for the day being left stay with that day and come back, held,
    // when it is shown again.
    void selectDate(const QString& day);
    QList<UIMessage> currentMessages() const;
    bool hasUnseenMessages(const QString& day) const;
    void markDaySeen(const QString& day);
    void appendMessage(const UIMessage& message, const QString& day);
    void clearPendingOffDayCompletion();

    // --- Turns -------------------------------------------------------------
    void send(const QString& text, const QList<QImage>& images);
    void stop();
    void undoLastSend();
    // Recovers the shown day's interrupted turn from the backend's history;
    // sends nothing again and does nothing while a turn runs.
    void retryLastTurn();
    // Applies one event of a turn's stream to `day`.
    void applyStreamEvent(const UIStreamEvent& event, const QString& day);
    void flushAllPendingDeltas();
    static QList<ChatTurnMessage> sanitizeWireHistory(const QList<ChatTurnMessage>& messages);
    // The notification body for the tools a turn completed.
    static QString turnFinishedText(const QSet<QString>& tools);

    // --- Queue -------------------------------------------------------------
    void sendQueuedRow(int index);
    void removeQueuedRow(const QUuid& id);
    void sendWithPausedQueue(const QString& text, const QList<QImage>& images);
    // The retry of the stream-error banner.
    void resumeAfterError();

    // --- Hydration ---------------------------------------------------------
    void hydrateCurrentDate();
    void retryHydration();
    void seedAssistantMessage(const QString& text);
    // True when the backend holds the user message followed by an answer and
    // the shown day was replaced by the backend's messages.
    QCoro::Task<bool> reconcileAfterInterruption(QString userMessageId, QString day);

signals:
    void stagedReplyChanged();
    // A tool call completed in the stream, or a card's action completed, for
    // the day `dayKey`.
    void onAssistantToolCompleted(const QString& toolName, const QString& dayKey);
    // A recovery from the server brought newly completed tool calls for the
    // day `dayKey`.
    void onAssistantToolsReconciled(const QSet<QString>& toolNames, const QString& dayKey);

private:
    void setLastUserText(const std::optional<QString>& text);
    void connectCollaborators();
    void cancelTasks();
    void enqueue(const QString& text, const QList<QImage>& images);
    void startBatchTurn(const QList<PendingMessage>& rows);
    void dropTrailingEmptyAssistantMessage();
    std::optional<ChatTurnMessage> rebuildWireMessage(const UIMessage& message) const;
    OwnedTask retryLastTurnTask(QString messageId, QString day);

    ChatLocalCache* m_cache;
    ChatImageFolder* m_images;
    AppStateProvider* m_appState;
    const Clock* m_clock;

    std::optional<ReplyToData> m_stagedReply;
    std::optional<QString> m_lastUserText;

    // Destroyed in reverse order: the turn runner and the hydrator (which
    // cancel their work) before the state they write into.
    std::unique_ptr<ChatSession> m_session;
    std::unique_ptr<ChatTranscript> m_transcript;
    std::unique_ptr<ChatFailedSends> m_failedSends;
    std::unique_ptr<ChatPendingQueue> m_queue;
    std::unique_ptr<ChatHydrator> m_hydrator;
    std::unique_ptr<ChatCardActions> m_cards;
    std::unique_ptr<ChatTurnRunner> m_turns;
};
