#include "chat/ChatStreamingStore.h"

#include "chat/ChatEventStream.h"
#include "chat/ChatHistoryLog.h"
#include "chat/ChatHistoryStore.h"
#include "chat/ChatImageFolder.h"
#include "chat/ChatLocalCache.h"
#include "day/DayState.h"
#include "platform/AnalyticsService.h"
#include "platform/AppStateProvider.h"
#include "platform/Clock.h"
#include "platform/UserNotificationCenter.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

QString joinedSorted(const QSet<QString>& names) {
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list.join(QLatin1Char(','));
}

} // namespace

void ChatStreamingStore::TaskHandle::cancel() {
    cancelled = true;
    if (stream)
        stream->cancel();
}

ChatStreamingStore::ChatStreamingStore(const Services& services, QObject* parent)
    : QObject(parent)
    , m_client(services.client)
    , m_api(services.api)
    , m_cache(services.cache)
    , m_images(services.images)
    , m_mutations(services.mutations)
    , m_backgroundTasks(services.backgroundTasks)
    , m_appState(services.appState)
    , m_notifications(services.notifications)
    , m_clock(services.clock)
    , m_currentDate(ChatHistoryStore::todayKey()) {
    m_scheduleDeltaFlush = [this](std::function<void()> flush) {
        QTimer::singleShot(std::chrono::milliseconds(50), this, std::move(flush));
    };
    QMap<QString, CardActionRecord> records = m_cache->loadCardActions();
    // A record still pending was left by a run that never ended (the app quit
    // or crashed during it). Nothing will finish it, so it counts as failed
    // and the card can be acted on again.
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->status == CardActionRecord::Status::pending) {
            it->status = CardActionRecord::Status::failed;
            m_cache->setCardAction(*it, it.key());
        }
    }
    setCardActions(records);
    for (auto it = m_cardActions.cbegin(); it != m_cardActions.cend(); ++it) {
        if (it->type == toString(CardActionType::keepMemory) &&
            it->status == CardActionRecord::Status::done) {
            m_keptMemoryCallIds.insert(it.key());
            emit keptMemoryCallIdsChanged();
        }
    }
}

ChatStreamingStore::~ChatStreamingStore() {
    if (m_currentTask)
        m_currentTask->cancel();
    if (m_hydrationTask)
        m_hydrationTask->cancel();
}

// --- Setters ---------------------------------------------------------------

#define KV_SET(member, value, signal)                                                              \
    do {                                                                                           \
        if (member == (value))                                                                     \
            return;                                                                                \
        member = (value);                                                                          \
        emit signal();                                                                             \
    } while (false)

void ChatStreamingStore::setInFlight(bool value) {
    KV_SET(m_inFlight, value, inFlightChanged);
}
void ChatStreamingStore::setIsHydrating(bool value) {
    KV_SET(m_isHydrating, value, isHydratingChanged);
}
void ChatStreamingStore::setCurrentDate(const QString& day) {
    KV_SET(m_currentDate, day, currentDateChanged);
}
void ChatStreamingStore::setStagedReply(const std::optional<ReplyToData>& reply) {
    KV_SET(m_stagedReply, reply, stagedReplyChanged);
}
void ChatStreamingStore::setLastTurnCompletedTools(const QSet<QString>& tools) {
    KV_SET(m_lastTurnCompletedTools, tools, lastTurnCompletedToolsChanged);
}
void ChatStreamingStore::setStreamErrorByDate(const QHash<QString, ChatStreamError>& errors) {
    KV_SET(m_streamErrorByDate, errors, streamErrorByDateChanged);
}
void ChatStreamingStore::setHydrationErrorByDate(const QHash<QString, ChatStreamError>& errors) {
    KV_SET(m_hydrationErrorByDate, errors, hydrationErrorByDateChanged);
}
void ChatStreamingStore::setCardActions(const QMap<QString, CardActionRecord>& records) {
    KV_SET(m_cardActions, records, cardActionsChanged);
}
void ChatStreamingStore::setStreamingTurnId(const std::optional<QString>& id) {
    KV_SET(m_streamingTurnId, id, streamingTurnIdChanged);
}
void ChatStreamingStore::setQueuePausedAfterStop(bool value) {
    KV_SET(m_queuePausedAfterStop, value, queuePausedAfterStopChanged);
}
void ChatStreamingStore::setCurrentTask(const Task& task) {
    KV_SET(m_currentTask, task, currentTaskChanged);
}
void ChatStreamingStore::setHydrationTask(const Task& task) {
    KV_SET(m_hydrationTask, task, hydrationTaskChanged);
}
void ChatStreamingStore::setLastUserText(const std::optional<QString>& text) {
    KV_SET(m_lastUserText, text, lastUserTextChanged);
}
void ChatStreamingStore::setStreamBackgroundTaskID(BackgroundTaskGrant::Identifier id) {
    KV_SET(m_streamBackgroundTaskID, id, streamBackgroundTaskIDChanged);
}
void ChatStreamingStore::setDeltaFlushScheduled(bool value) {
    KV_SET(m_deltaFlushScheduled, value, deltaFlushScheduledChanged);
}
void ChatStreamingStore::setStreamingDate(const std::optional<QString>& day) {
    KV_SET(m_streamingDate, day, streamingDateChanged);
}
void ChatStreamingStore::setPendingOffDayCompletion(const std::optional<QString>& day) {
    KV_SET(m_pendingOffDayCompletion, day, pendingOffDayCompletionChanged);
}
void ChatStreamingStore::setPendingQueue(const QList<PendingMessage>& queue) {
    KV_SET(m_pendingQueue, queue, pendingQueueChanged);
}

#undef KV_SET

// Callbacks and the batch stash have no equality: assigning always notifies.
void ChatStreamingStore::setSignOutHandler(SignOutHandler handler) {
    m_signOutHandler = std::move(handler);
    emit signOutHandlerChanged();
}
void ChatStreamingStore::setOnAssistantToolStarted(ToolStartedHandler handler) {
    m_onAssistantToolStarted = std::move(handler);
    emit onAssistantToolStartedChanged();
}
void ChatStreamingStore::setOnAssistantToolCompleted(ToolCompletedHandler handler) {
    m_onAssistantToolCompleted = std::move(handler);
    emit onAssistantToolCompletedChanged();
}
void ChatStreamingStore::setOnAssistantToolsReconciled(ToolsReconciledHandler handler) {
    m_onAssistantToolsReconciled = std::move(handler);
    emit onAssistantToolsReconciledChanged();
}
void ChatStreamingStore::setInFlightBatchStash(std::optional<InFlightBatchStash> stash) {
    m_inFlightBatchStash = std::move(stash);
    emit inFlightBatchStashChanged();
}

void ChatStreamingStore::setDayMessages(const QString& day, const QList<UIMessage>& messages) {
    m_messagesByDate.insert(day, messages);
    emit messagesByDateChanged();
}

void ChatStreamingStore::removeStreamError(const QString& day) {
    m_streamErrorByDate.remove(day);
    emit streamErrorByDateChanged();
}

void ChatStreamingStore::setStreamError(const QString& day, const ChatStreamError& error) {
    m_streamErrorByDate.insert(day, error);
    emit streamErrorByDateChanged();
}

void ChatStreamingStore::persistDay(const QString& day) {
    m_cache->replaceMessages(m_messagesByDate.value(day), day);
}

// --- Days ------------------------------------------------------------------

void ChatStreamingStore::selectDate(const QString& day) {
    if (day == m_currentDate)
        return;
    // The queue belongs to the day it was written on: keep it with that day
    // rather than dropping what the user typed, and bring it back, held, when
    // the day is shown again. Nothing is sent by the switch.
    if (!m_pendingQueue.isEmpty())
        m_keptQueues.insert(m_currentDate, {m_pendingQueue, m_queuePausedAfterStop});
    const KeptQueue kept = m_keptQueues.take(day);
    m_pendingQueue = kept.rows;
    emit pendingQueueChanged();
    setQueuePausedAfterStop(!kept.rows.isEmpty());
    setCurrentDate(day);
    setDayMessages(day, m_cache->messages(day));
    markDaySeen(day);
    m_hydratedDates.remove(day);
    emit hydratedDatesChanged();
    hydrateCurrentDate();
}

QList<UIMessage> ChatStreamingStore::currentMessages() const {
    return m_messagesByDate.value(m_currentDate);
}

bool ChatStreamingStore::hasUnseenMessages(const QString& day) const {
    QList<UIMessage> messages = m_messagesByDate.value(day);
    if (messages.isEmpty())
        messages = m_cache->messages(day);
    if (messages.isEmpty())
        return false;
    const std::optional<QString> seen = m_cache->lastSeenMessageId(day);
    return !seen || messages.last().id != *seen;
}

void ChatStreamingStore::markDaySeen(const QString& day) {
    QList<UIMessage> messages = m_messagesByDate.value(day);
    if (messages.isEmpty())
        messages = m_cache->messages(day);
    m_cache->setLastSeenMessageId(
        messages.isEmpty() ? std::nullopt : std::optional<QString>(messages.last().id), day);
}

void ChatStreamingStore::appendMessage(const UIMessage& message, const QString& day) {
    m_messagesByDate[day].append(message);
    emit messagesByDateChanged();
}

void ChatStreamingStore::clearPendingOffDayCompletion() {
    setPendingOffDayCompletion(std::nullopt);
}

// --- Background grant and notification -------------------------------------

void ChatStreamingStore::beginStreamBackgroundTask() {
    if (m_streamBackgroundTaskID != BackgroundTaskGrant::invalid)
        return;
    QPointer<ChatStreamingStore> self(this);
    const auto id = m_backgroundTasks->begin(QStringLiteral("chat-stream"), [self] {
        QTimer::singleShot(0, self, [self] {
            if (!self)
                return;
            qCInfo(lcChatHistory,
                   "[bg] expiration handler fired — ending chat-stream background task");
            self->endStreamBackgroundTask();
        });
    });
    setStreamBackgroundTaskID(id);
    qCInfo(lcChatHistory, "[bg] began chat-stream background task (id=%lld)",
           static_cast<long long>(m_streamBackgroundTaskID));
}

void ChatStreamingStore::endStreamBackgroundTask() {
    if (m_streamBackgroundTaskID == BackgroundTaskGrant::invalid)
        return;
    const auto id = m_streamBackgroundTaskID;
    m_backgroundTasks->end(id);
    setStreamBackgroundTaskID(BackgroundTaskGrant::invalid);
    qCInfo(lcChatHistory, "[bg] ended chat-stream background task (id=%lld)",
           static_cast<long long>(id));
}

QString ChatStreamingStore::turnFinishedText(const QSet<QString>& tools) {
    if (tools.contains(QStringLiteral("addMealEntries")) ||
        tools.contains(QStringLiteral("updateMealEntries")))
        return tr("Your meal is logged.");
    if (tools.contains(QStringLiteral("commitMealPlan")))
        return tr("Your meal plan is ready.");
    if (tools.contains(QStringLiteral("commitRecipe")))
        return tr("Your recipe is saved.");
    if (tools.contains(QStringLiteral("logWeight")))
        return tr("Your weight is logged.");
    if (tools.contains(QStringLiteral("logTraining")))
        return tr("Your training is logged.");
    return tr("Your reply is ready.");
}

namespace {

QCoro::Task<> postNotification(UserNotificationCenter* center, UserNotificationRequest request,
                               QString messageId) {
    try {
        co_await center->add(std::move(request));
        qCInfo(lcChatHistory, "[notif] posted completion notification for %s",
               qUtf8Printable(messageId));
    } catch (const std::exception& error) {
        qCCritical(lcChatHistory, "[notif] failed to post completion notification: %s",
                   error.what());
    }
}

} // namespace

void ChatStreamingStore::postTurnFinishedNotification(const QString& messageId,
                                                      const QSet<QString>& tools) {
    const ApplicationState state = m_appState->state();
    UserNotificationCenter& center = *m_notifications;
    const NotificationAuthorizationStatus status = center.authorizationStatus();
    QSet<QString> meaningful;
    for (const QString& tool : tools) {
        if (defaultRefreshToolNames().contains(tool))
            meaningful.insert(tool);
    }
    qCInfo(lcChatHistory,
           "[notif] messageFinished id=%s appState=%d authStatus=%d completedTools=%s "
           "meaningful=%s",
           qUtf8Printable(messageId), static_cast<int>(state), static_cast<int>(status),
           qUtf8Printable(joinedSorted(tools)), qUtf8Printable(joinedSorted(meaningful)));
    if (state != ApplicationState::background) {
        qCInfo(lcChatHistory, "[notif] skip — app not in background");
        return;
    }
    if (status != NotificationAuthorizationStatus::authorized) {
        qCInfo(lcChatHistory, "[notif] skip — notification permission not authorized");
        return;
    }
    UserNotificationRequest request{QStringLiteral("chat.turnFinished.") + messageId, tr("Kolvane"),
                                    turnFinishedText(meaningful)};
    postNotification(&center, std::move(request), messageId);
}

// --- Stream events -----------------------------------------------------------

void ChatStreamingStore::applyStreamEvent(const UIStreamEvent& event, const QString& day) {
    applyEvent(event, day, m_currentTask);
}

void ChatStreamingStore::markTurnActivityStarted(const QString& messageId) {
    if (m_turnActivityStartedAt.contains(messageId))
        return;
    m_turnActivityStartedAt.insert(messageId, m_clock->now());
    emit turnActivityStartedAtChanged();
}

void ChatStreamingStore::updateMessage(const QString& messageId, const QString& day,
                                       const std::function<void(UIMessage&)>& change) {
    auto found = m_messagesByDate.find(day);
    if (found == m_messagesByDate.end() || found->isEmpty())
        return;
    QList<UIMessage>& messages = *found;
    for (UIMessage& message : messages) {
        if (message.id == messageId) {
            change(message);
            emit messagesByDateChanged();
            return;
        }
    }
}

void ChatStreamingStore::enqueueDelta(const QString& day, const QString& messageId,
                                      const QString& partId, bool isReasoning,
                                      const QString& delta) {
    const PendingDeltaKey key{day, messageId, partId, isReasoning};
    const qsizetype index = m_pendingDeltaOrder.indexOf(key);
    if (index < 0) {
        m_pendingDeltaOrder.append(key);
        m_pendingDeltaTexts.append(delta);
    } else {
        m_pendingDeltaTexts[index].append(delta);
    }
    emit pendingDeltasChanged();
    if (m_deltaFlushScheduled)
        return;
    setDeltaFlushScheduled(true);
    QPointer<ChatStreamingStore> self(this);
    m_scheduleDeltaFlush([self] {
        if (self)
            self->flushAllPendingDeltas();
    });
}

void ChatStreamingStore::flushAllPendingDeltas() {
    setDeltaFlushScheduled(false);
    if (m_pendingDeltaOrder.isEmpty())
        return;
    const QList<PendingDeltaKey> order = m_pendingDeltaOrder;
    const QList<QString> texts = m_pendingDeltaTexts;
    m_pendingDeltaOrder.clear();
    m_pendingDeltaTexts.clear();
    emit pendingDeltasChanged();
    for (qsizetype i = 0; i < order.size(); ++i) {
        const PendingDeltaKey& key = order[i];
        const QString& text = texts[i];
        updateMessage(key.messageId, key.date, [&](UIMessage& message) {
            if (!key.isReasoning) {
                UIMessage::TextPart* last =
                    message.parts.isEmpty() ? nullptr : message.parts.last().asText();
                if (last && last->id == key.partId)
                    last->text.append(text);
                else
                    message.parts.append(UIMessage::Part::text(key.partId, text));
                return;
            }
            for (UIMessage::Part& part : message.parts) {
                UIMessage::ReasoningPart* reasoning = part.asReasoning();
                if (reasoning && reasoning->id == key.partId) {
                    reasoning->text.append(text);
                    reasoning->isStreaming = true;
                    return;
                }
            }
            message.parts.append(UIMessage::Part::reasoning(key.partId, text, true));
        });
    }
}

namespace {

UIMessage::ToolPart* firstToolPart(UIMessage& message, const QString& callId) {
    for (UIMessage::Part& part : message.parts) {
        UIMessage::ToolPart* tool = part.asTool();
        if (tool && tool->callId == callId)
            return tool;
    }
    return nullptr;
}

} // namespace

void ChatStreamingStore::applyEvent(const UIStreamEvent& event, const QString& day,
                                    const Task& task) {
    using Kind = UIStreamEvent::Kind;
    if (event.kind == Kind::textAppended) {
        markTurnActivityStarted(event.messageId);
        enqueueDelta(day, event.messageId, event.partId, false, event.delta);
        return;
    }
    if (event.kind == Kind::reasoningAppended) {
        enqueueDelta(day, event.messageId, event.partId, true, event.delta);
        return;
    }
    flushAllPendingDeltas();
    switch (event.kind) {
    case Kind::assistantMessageStarted:
        setLastTurnCompletedTools({});
        setStreamingTurnId(event.messageId);
        appendMessage(UIMessage{event.messageId, UIMessage::Role::assistant, {}}, day);
        break;
    case Kind::reasoningStarted:
        markTurnActivityStarted(event.messageId);
        updateMessage(event.messageId, day, [&](UIMessage& message) {
            for (const UIMessage::Part& part : message.parts) {
                const UIMessage::ReasoningPart* reasoning = part.asReasoning();
                if (reasoning && reasoning->id == event.partId)
                    return;
            }
            message.parts.append(UIMessage::Part::reasoning(event.partId, QString(), true));
        });
        break;
    case Kind::reasoningFinished:
        updateMessage(event.messageId, day, [&](UIMessage& message) {
            for (UIMessage::Part& part : message.parts) {
                UIMessage::ReasoningPart* reasoning = part.asReasoning();
                if (reasoning && reasoning->id == event.partId) {
                    reasoning->isStreaming = false;
                    return;
                }
            }
        });
        break;
    case Kind::toolPartStarted:
        markTurnActivityStarted(event.messageId);
        updateMessage(event.messageId, day, [&](UIMessage& message) {
            message.parts.append(
                UIMessage::Part::tool(event.callId, event.name, UIMessage::ToolState::pending()));
        });
        if (m_onAssistantToolStarted)
            m_onAssistantToolStarted(event.name);
        break;
    case Kind::toolPartInputAvailable:
        updateMessage(event.messageId, day, [&](UIMessage& message) {
            if (UIMessage::ToolPart* tool = firstToolPart(message, event.callId))
                tool->input = event.value;
        });
        break;
    case Kind::toolPartCompleted: {
        std::optional<QString> name;
        updateMessage(event.messageId, day, [&](UIMessage& message) {
            if (UIMessage::ToolPart* tool = firstToolPart(message, event.callId)) {
                tool->state = UIMessage::ToolState::complete();
                tool->output = event.value;
                name = tool->name;
            }
        });
        if (name) {
            m_lastTurnCompletedTools.insert(*name);
            emit lastTurnCompletedToolsChanged();
            if (m_onAssistantToolCompleted)
                m_onAssistantToolCompleted(*name, day);
        }
        break;
    }
    case Kind::toolPartFailed:
        updateMessage(event.messageId, day, [&](UIMessage& message) {
            if (UIMessage::ToolPart* tool = firstToolPart(message, event.callId)) {
                tool->state = UIMessage::ToolState::error(event.errorText);
                tool->output.reset();
            }
        });
        break;
    case Kind::messageFinished:
        finishMessage(event.messageId, day, task);
        break;
    case Kind::streamFailed:
        if (event.error)
            setStreamError(day, *event.error);
        break;
    case Kind::textAppended:
    case Kind::reasoningAppended:
        break;
    }
}

void ChatStreamingStore::finishMessage(const QString& messageId, const QString& day,
                                       const Task& task) {
    updateMessage(messageId, day, [](UIMessage& message) {
        for (UIMessage::Part& part : message.parts) {
            if (UIMessage::ReasoningPart* reasoning = part.asReasoning())
                reasoning->isStreaming = false;
        }
    });
    const auto started = m_turnActivityStartedAt.constFind(messageId);
    if (started != m_turnActivityStartedAt.cend()) {
        const double seconds = static_cast<double>(started->msecsTo(m_clock->now())) / 1000.0;
        m_turnDurations.insert(messageId, seconds);
        emit turnDurationsChanged();
        m_turnActivityStartedAt.remove(messageId);
        emit turnActivityStartedAtChanged();
    }
    if (m_streamingTurnId == messageId)
        setStreamingTurnId(std::nullopt);
    const QSet<QString> tools = m_lastTurnCompletedTools;
    // A stream delivers its end twice ("finish", then the end of the body).
    // By the second one the queue drain may already have started the next
    // batch turn: its in-flight state and batch stash are not this turn's.
    if (ownsTurnState(task)) {
        setInFlight(false);
        setInFlightBatchStash(std::nullopt);
    }
    persistDay(day);
    if (day == m_currentDate)
        markDaySeen(day);
    else
        setPendingOffDayCompletion(day);
    postTurnFinishedNotification(messageId, tools);
    scheduleQueueDrain();
}

bool ChatStreamingStore::ownsTurnState(const Task& task) const {
    return !m_currentTask || m_currentTask == task;
}

void ChatStreamingStore::exitTurn(const QString& trailingId, const Task& task) {
    qCInfo(lcChatHistory, "[stream] turn exit trailingId=%s appState=%d",
           qUtf8Printable(trailingId), static_cast<int>(m_appState->state()));
    flushAllPendingDeltas();
    // A newer turn already running keeps its grant, in-flight state and day.
    if (!ownsTurnState(task))
        return;
    endStreamBackgroundTask();
    setInFlight(false);
    // A failure has restored or dropped the batch by now; a turn that simply
    // ended (even with an empty answer) was delivered, and its rows must not
    // come back into the queue on a later stop.
    setInFlightBatchStash(std::nullopt);
    setStreamingDate(std::nullopt);
}
