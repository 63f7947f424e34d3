#pragma once

#include "chat/ChatStreamError.h"
#include "chat/ChatTurnMessage.h"
#include "chat/HistoryMessage.h"
#include "chat/PendingMessage.h"
#include "chat/ReplyToData.h"
#include "chat/UIMessage.h"
#include "chat/UIStreamEvent.h"
#include "chat/tools/CardActionRecord.h"
#include "chat/tools/CardProposals.h"
#include "net/CardActionChatRef.h"
#include "net/CardActionEndpoints.h"
#include "net/CardActionType.h"
#include "net/Endpoint.h"
#include "platform/BackgroundTaskGrant.h"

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
class ChatEventStream;
class ChatImageFolder;
class ChatLocalCache;
class ChatStreamClient;
class Clock;
class RestMutationSignal;
class UserNotificationCenter;

// The chat's store: the messages of every loaded day, the running turn, the
// queue of messages waiting to be sent, the per-day errors, the reply staged
// in the composer, the buffers of streamed text and the state of the tool
// cards. One per chat shell, on the GUI thread. A turn writes all its effects
// to the day it was started for, whatever day is shown meanwhile.
//
// Every observed field has a change signal. A setter notifies only when the
// value differs; changes made in place (append, insert, remove, one map
// entry) always notify.
class ChatStreamingStore : public QObject {
    Q_OBJECT
public:
    // The handle of a running turn or hydration, to cancel it.
    struct TaskHandle {
        bool cancelled = false;
        ChatEventStream* stream = nullptr; // the turn's open stream
        void cancel();
    };
    using Task = std::shared_ptr<TaskHandle>;

    struct PendingDeltaKey {
        QString date;
        QString messageId;
        QString partId;
        bool isReasoning = false;
        friend bool operator==(const PendingDeltaKey&, const PendingDeltaKey&) = default;
    };
    struct InFlightBatchStash {
        QList<PendingMessage> rows;
        QSet<QString> appendedUserIDs;
        QString date;
    };

    using SignOutHandler = std::function<QCoro::Task<>()>;
    using ToolStartedHandler = std::function<void(const QString& toolName)>;
    using ToolCompletedHandler = std::function<void(const QString& toolName, const QString& day)>;
    using ToolsReconciledHandler =
        std::function<void(const QSet<QString>& toolNames, const QString& day)>;
    // Runs `flush` once after the delta buffer's delay; tests replace it to
    // fire the flush themselves.
    using DeltaFlushScheduler = std::function<void(std::function<void()> flush)>;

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
    const QHash<QString, QList<UIMessage>>& messagesByDate() const { return m_messagesByDate; }
    bool inFlight() const { return m_inFlight; }
    bool isHydrating() const { return m_isHydrating; }
    const QSet<QString>& lastTurnCompletedTools() const { return m_lastTurnCompletedTools; }
    const std::optional<QString>& streamingTurnId() const { return m_streamingTurnId; }
    const QHash<QString, double>& turnDurations() const { return m_turnDurations; }
    const QHash<QString, QDateTime>& turnActivityStartedAt() const {
        return m_turnActivityStartedAt;
    }
    const QList<PendingMessage>& pendingQueue() const { return m_pendingQueue; }
    bool queuePausedAfterStop() const { return m_queuePausedAfterStop; }
    const QHash<QString, ChatStreamError>& streamErrorByDate() const { return m_streamErrorByDate; }
    const QHash<QString, ChatStreamError>& hydrationErrorByDate() const {
        return m_hydrationErrorByDate;
    }
    const std::optional<ReplyToData>& stagedReply() const { return m_stagedReply; }
    const Task& currentTask() const { return m_currentTask; }
    const Task& hydrationTask() const { return m_hydrationTask; }
    const std::optional<QString>& lastUserText() const { return m_lastUserText; }
    const QSet<QString>& hydratedDates() const { return m_hydratedDates; }
    const std::optional<InFlightBatchStash>& inFlightBatchStash() const {
        return m_inFlightBatchStash;
    }
    BackgroundTaskGrant::Identifier streamBackgroundTaskID() const {
        return m_streamBackgroundTaskID;
    }
    bool deltaFlushScheduled() const { return m_deltaFlushScheduled; }
    const QList<PendingDeltaKey>& pendingDeltaOrder() const { return m_pendingDeltaOrder; }
    const QString& currentDate() const { return m_currentDate; }
    const std::optional<QString>& streamingDate() const { return m_streamingDate; }
    const std::optional<QString>& pendingOffDayCompletion() const {
        return m_pendingOffDayCompletion;
    }
    const QSet<QString>& keptMemoryCallIds() const { return m_keptMemoryCallIds; }
    const QSet<QString>& dismissedMemoryCallIds() const { return m_dismissedMemoryCallIds; }
    const QSet<QString>& undoneMemoryCallIds() const { return m_undoneMemoryCallIds; }
    const QSet<QString>& handledUsdaRecoveryCallIds() const { return m_handledUsdaRecoveryCallIds; }
    const QMap<QString, CardActionRecord>& cardActions() const { return m_cardActions; }
    const QHash<QString, QString>& threadIdByDate() const { return m_threadIdByDate; }

    void setInFlight(bool value);
    void setIsHydrating(bool value);
    void setCurrentDate(const QString& day);
    void setStagedReply(const std::optional<ReplyToData>& reply);
    void setLastTurnCompletedTools(const QSet<QString>& tools);
    void setStreamErrorByDate(const QHash<QString, ChatStreamError>& errors);
    void setHydrationErrorByDate(const QHash<QString, ChatStreamError>& errors);
    void setCardActions(const QMap<QString, CardActionRecord>& records);
    void setSignOutHandler(SignOutHandler handler);
    void setOnAssistantToolStarted(ToolStartedHandler handler);
    void setOnAssistantToolCompleted(ToolCompletedHandler handler);
    void setOnAssistantToolsReconciled(ToolsReconciledHandler handler);

    // Whether a guest session is active; asked afresh at the start of every
    // card action. The app shell installs the guest session's answer.
    void setGuestSessionProbe(std::function<bool()> probe) { m_isGuestSession = std::move(probe); }
    void setDeltaFlushScheduler(DeltaFlushScheduler scheduler) {
        m_scheduleDeltaFlush = std::move(scheduler);
    }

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

    // --- Card actions ------------------------------------------------------
    void setCardAction(const std::optional<CardActionRecord>& record, const QString& callId);
    std::optional<CardActionChatRef> makeChatRef(const QString& callId, CardActionType type) const;
    std::optional<QString> messageIdContainingToolCall(const QString& callId) const;
    void dismissMemory(const QString& callId);
    void markUsdaRecoveryHandled(const QString& callId);
    void applyRecordedCardActions(const QList<HistoryMessage>& messages);

    void keepMemory(const QString& callId, const ProposeMemoryOutput& memory);
    void undoMemory(const QString& callId, const QString& memoryId);
    void confirmFoodAdd(const QString& callId, const ProposeFoodAddOutput& food, bool isPublic);
    void setFoodVisibility(const QString& callId, bool isPublic);
    QCoro::Task<bool> updateFoodVisibility(QString foodId, bool isPublic);
    void commitPlan(const QString& callId, const ProposeMealPlanOutput& plan);
    void commitAndEat(const QString& callId, const ProposeMealPlanOutput& plan);
    void markEaten(const QString& callId, const QStringList& entryIds);
    void discardPlan(const QString& callId);

    static std::optional<QList<CommitMealPlanMeal>> commitMeals(const ProposeMealPlanOutput& plan);
    static QSet<QString> planMealTypes(const QString& toolName,
                                       const std::optional<JSONValue>& input,
                                       const std::optional<JSONValue>& output);
    QSet<QString> committedPlanMealTypes(const QString& callId) const;

signals:
    void messagesByDateChanged();
    void inFlightChanged();
    void isHydratingChanged();
    void lastTurnCompletedToolsChanged();
    void streamingTurnIdChanged();
    void turnDurationsChanged();
    void turnActivityStartedAtChanged();
    void pendingQueueChanged();
    void queuePausedAfterStopChanged();
    void streamErrorByDateChanged();
    void hydrationErrorByDateChanged();
    void stagedReplyChanged();
    void signOutHandlerChanged();
    void onAssistantToolStartedChanged();
    void onAssistantToolCompletedChanged();
    void onAssistantToolsReconciledChanged();
    void currentTaskChanged();
    void hydrationTaskChanged();
    void lastUserTextChanged();
    void hydratedDatesChanged();
    void inFlightBatchStashChanged();
    void streamBackgroundTaskIDChanged();
    void pendingDeltasChanged();
    void deltaFlushScheduledChanged();
    void currentDateChanged();
    void streamingDateChanged();
    void pendingOffDayCompletionChanged();
    void keptMemoryCallIdsChanged();
    void dismissedMemoryCallIdsChanged();
    void undoneMemoryCallIdsChanged();
    void handledUsdaRecoveryCallIdsChanged();
    void cardActionsChanged();
    void threadIdByDateChanged();

private:
    struct Turn;
    struct HistoryFetch;

    // Field writes under the notification rule.
    void setStreamingTurnId(const std::optional<QString>& id);
    void setQueuePausedAfterStop(bool value);
    void setCurrentTask(const Task& task);
    void setHydrationTask(const Task& task);
    void setLastUserText(const std::optional<QString>& text);
    void setInFlightBatchStash(std::optional<InFlightBatchStash> stash);
    void setStreamBackgroundTaskID(BackgroundTaskGrant::Identifier id);
    void setDeltaFlushScheduled(bool value);
    void setStreamingDate(const std::optional<QString>& day);
    void setPendingOffDayCompletion(const std::optional<QString>& day);
    void setPendingQueue(const QList<PendingMessage>& queue);
    void setDayMessages(const QString& day, const QList<UIMessage>& messages);
    void removeStreamError(const QString& day);
    void setStreamError(const QString& day, const ChatStreamError& error);
    void persistDay(const QString& day);

    // Turn road.
    std::optional<PendingMessage> makePendingMessage(const QString& text,
                                                     const QList<QImage>& images,
                                                     const std::optional<ReplyToData>& reply);
    void enqueue(const QString& text, const QList<QImage>& images);
    void cancelTasks();
    void launchTurn(QList<ChatTurnMessage> messages, QString day, Task task);
    QCoro::Task<> startTurn(QList<ChatTurnMessage> messages, QString day, Task task);
    QCoro::Task<> streamTurn(QList<ChatTurnMessage> messages, QString day, Task task);
    QCoro::Task<QList<HistoryMessage>> fetchTurnHistory(QString day);
    QCoro::Task<QList<ChatTurnMessage>> uploadInlineImages(QList<ChatTurnMessage> messages);
    QCoro::Task<> handleTurnError(std::exception_ptr error, QString day, QString trailingId,
                                  Task task);
    QCoro::Task<> retryLastTurnTask(QString messageId, QString day);
    void beginStreamBackgroundTask();
    void endStreamBackgroundTask();
    void exitTurn(const QString& trailingId, const Task& task);
    // The turn is the running one (or none runs), so its end may release
    // the in-flight state, the batch stash, the streaming day and the grant.
    bool ownsTurnState(const Task& task) const;
    void postTurnFinishedNotification(const QString& messageId, const QSet<QString>& tools);
    void applyEvent(const UIStreamEvent& event, const QString& day, const Task& task);
    void finishMessage(const QString& messageId, const QString& day, const Task& task);
    void enqueueDelta(const QString& day, const QString& messageId, const QString& partId,
                      bool isReasoning, const QString& delta);
    void markTurnActivityStarted(const QString& messageId);
    void updateMessage(const QString& messageId, const QString& day,
                       const std::function<void(UIMessage&)>& change);

    // Queue.
    void startBatchTurn(const QList<PendingMessage>& rows);
    void restoreInFlightBatch();
    void scheduleQueueDrain();
    QCoro::Task<> drainQueue(QList<PendingMessage> rows);
    void dropTrailingEmptyAssistantMessage();
    std::optional<ChatTurnMessage> rebuildWireMessage(const UIMessage& message) const;
    QCoro::Task<> resumeTask(ChatTurnMessage wire, QString day, Task task);

    // Hydration.
    QCoro::Task<> hydrate(QString day, Task task);
    QCoro::Task<std::optional<QList<HistoryMessage>>> fetchDayHistory(QString day);
    static QSet<QString> completedToolCallIds(const QList<UIMessage>& messages);
    static QSet<QString> newlyCompletedToolNames(const QList<UIMessage>& messages,
                                                 const QSet<QString>& previous);

    // Card actions.
    bool isGuestSession() const;
    void reportCardAction(CardActionType type, const QString& status, const QString& path);
    void reportCardAction(const QString& type, const QString& status, const QString& path);
    void fallbackToChat(CardActionType type);
    // The once-only gate: false when a pending or done record blocks the card;
    // otherwise writes the pending record.
    bool passGate(const QString& callId, CardActionType type);
    template <class X>
    void runCardAction(Endpoint<ToolEnvelope<X>> endpoint, CardActionType type, QString callId,
                       std::function<void()> rollback,
                       std::function<std::optional<QString>(const X&)> resultId);
    template <class X>
    QCoro::Task<> cardActionRun(Endpoint<ToolEnvelope<X>> endpoint, CardActionType type,
                                QString callId, std::function<void()> rollback,
                                std::function<std::optional<QString>(const X&)> resultId);
    void failCardAction(CardActionType type, const QString& callId,
                        const std::optional<QString>& resultId = std::nullopt);
    void finishCardAction(const QString& callId, CardActionType type,
                          const std::optional<QString>& resultId);
    void autoDiscardOverlappingPlans(const QString& callId);
    QCoro::Task<> commitAndEatRun(CommitMealPlanBody body, QString callId);
    void postRecordToolAction(const CardActionChatRef& ref);
    QCoro::Task<> recordToolActionRun(CardActionChatRef ref);
    QCoro::Task<> forgetMemoryRun(QString memoryId);

    ChatStreamClient* m_client;
    APIClient* m_api;
    ChatLocalCache* m_cache;
    ChatImageFolder* m_images;
    RestMutationSignal* m_mutations;
    BackgroundTaskGrant* m_backgroundTasks;
    AppStateProvider* m_appState;
    UserNotificationCenter* m_notifications;
    const Clock* m_clock;

    QHash<QString, QList<UIMessage>> m_messagesByDate;
    bool m_inFlight = false;
    bool m_isHydrating = false;
    QSet<QString> m_lastTurnCompletedTools;
    std::optional<QString> m_streamingTurnId;
    QHash<QString, double> m_turnDurations;
    QHash<QString, QDateTime> m_turnActivityStartedAt;
    QList<PendingMessage> m_pendingQueue;
    bool m_queuePausedAfterStop = false;
    QHash<QString, ChatStreamError> m_streamErrorByDate;
    QHash<QString, ChatStreamError> m_hydrationErrorByDate;
    std::optional<ReplyToData> m_stagedReply;
    SignOutHandler m_signOutHandler;
    ToolStartedHandler m_onAssistantToolStarted;
    ToolCompletedHandler m_onAssistantToolCompleted;
    ToolsReconciledHandler m_onAssistantToolsReconciled;
    Task m_currentTask;
    Task m_hydrationTask;
    std::optional<QString> m_lastUserText;
    QSet<QString> m_hydratedDates;
    std::optional<InFlightBatchStash> m_inFlightBatchStash;
    BackgroundTaskGrant::Identifier m_streamBackgroundTaskID = BackgroundTaskGrant::invalid;
    QList<QString> m_pendingDeltaTexts; // the text of each key of m_pendingDeltaOrder
    QList<PendingDeltaKey> m_pendingDeltaOrder;
    bool m_deltaFlushScheduled = false;
    QString m_currentDate;
    std::optional<QString> m_streamingDate;
    std::optional<QString> m_pendingOffDayCompletion;
    QSet<QString> m_keptMemoryCallIds;
    QSet<QString> m_dismissedMemoryCallIds;
    QSet<QString> m_undoneMemoryCallIds;
    QSet<QString> m_handledUsdaRecoveryCallIds;
    QMap<QString, CardActionRecord> m_cardActions;
    QHash<QString, QString> m_threadIdByDate;

    // Queued rows of days that are not shown, with whether they were held.
    struct KeptQueue {
        QList<PendingMessage> rows;
        bool paused = false;
    };
    QHash<QString, KeptQueue> m_keptQueues;

    std::function<bool()> m_isGuestSession;
    DeltaFlushScheduler m_scheduleDeltaFlush;
};
