/*
 * Fetches a day's messages from the backend and puts them into the transcript and the local cache,
 * either to hydrate the shown day or to recover an interrupted turn. hydrateCurrentDate shows the
 * cached messages first and then starts the hydrate coroutine; both it and
 * reconcileAfterInterruption get their data through fetchDayHistory. The shown day can change
 * during an await, so each checks the session's current date again before touching the transcript.
 * A day in m_hydratedDates is not loaded again until forgetDay or retry removes it.
 */
#include "chat/ChatHydrator.h"

#include "chat/ChatFailedSends.h"
#include "chat/ChatHistoryEndpoints.h"
#include "chat/ChatHistoryLog.h"
#include "chat/ChatLocalCache.h"
#include "chat/ChatSession.h"
#include "chat/ChatTranscript.h"
#include "chat/HistoryThreadLookup.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "platform/ErrorDescription.h"

#include <QTimer>
#include <QUuid>

namespace {

// A cancelled hydration noticed after its fetch.
struct HydrationCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

QList<UIMessage> converted(const QList<HistoryMessage>& history) {
    QList<UIMessage> messages;
    for (const HistoryMessage& message : history)
        messages.append(message.toUIMessage());
    return messages;
}

} // namespace

ChatHydrator::ChatHydrator(ChatSession& session, APIClient* api, ChatLocalCache* cache,
                           ChatTranscript* transcript, ChatFailedSends& failedSends,
                           QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_failed(failedSends)
    , m_api(api)
    , m_cache(cache)
    , m_transcript(transcript) {}

ChatHydrator::~ChatHydrator() {
    if (m_task)
        m_task->cancel();
}

void ChatHydrator::setIsHydrating(bool value) {
    if (m_isHydrating == value)
        return;
    m_isHydrating = value;
    emit isHydratingChanged();
}

// The comparison is by handle identity. The handle stays set after a hydration ends, so
// isHydrating, and not a non-null task, tells whether one runs.
void ChatHydrator::setTask(const ChatTask& task) {
    if (m_task == task)
        return;
    m_task = task;
}

// Replaces the whole map and signals only on a difference; the methods that edit single entries in
// place emit the signal themselves.
void ChatHydrator::setErrorByDate(const QHash<QString, ChatStreamError>& errors) {
    if (m_errorByDate == errors)
        return;
    m_errorByDate = errors;
    emit errorByDateChanged();
}

// Starts no load; the day is fetched the next time hydrateCurrentDate runs while it is shown.
void ChatHydrator::forgetDay(const QString& day) {
    m_hydratedDates.remove(day);
}

// The coroutine is not stopped at once: hydrate looks at its handle after the fetch answers. The
// hydrating state ends here without waiting for that.
void ChatHydrator::cancel() {
    if (m_task)
        m_task->cancel();
    setTask(nullptr);
    setIsHydrating(false);
}

void ChatHydrator::hydrateCurrentDate() {
    const QString day = m_session.currentDate();
    if (m_hydratedDates.contains(day) || m_isHydrating || m_session.inFlight())
        return;
    const QList<UIMessage> cached =
        ChatTranscript::restored(m_cache->messages(day), m_session.isStreamingInto(day));
    if (!cached.isEmpty())
        m_transcript->replaceDay(day, cached);
    m_errorByDate.remove(day);
    emit errorByDateChanged();
    // Set before the timer fires, so that a second call in the meantime returns at the guard above
    // and does not start another fetch.
    setIsHydrating(true);
    const ChatTask task = std::make_shared<ChatTaskHandle>();
    setTask(task);
    // Runs from the event loop, after the caller has returned. With this as context the call is
    // dropped if the hydrator is destroyed first, and the captured handle is the one cancel
    // reaches through m_task.
    QTimer::singleShot(0, this, [this, day, task] { hydrate(day, task); });
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// references could dangle after the first await.
OwnedTask ChatHydrator::hydrate(QString day, ChatTask task) {
    std::exception_ptr error;
    std::optional<QList<HistoryMessage>> history;
    try {
        history = co_await fetchDayHistory(day);
        if (task->cancelled)
            throw HydrationCancelled();
    } catch (...) {
        // Only kept here and handled below, since C++ allows no co_await inside a catch block and
        // signing out has to be awaited.
        error = std::current_exception();
    }
    if (error) {
        std::optional<ChatStreamError> stored;
        bool signOut = false;
        // Rethrown to sort it by type. HydrationCancelled derives from std::exception, so its
        // empty handler must come before the general one, or a cancellation would be stored as a
        // transport error.
        try {
            std::rethrow_exception(error);
        } catch (const HydrationCancelled&) {
        } catch (const APIError& apiError) {
            if (apiError.kind() == APIError::Case::server) {
                // Logs the size of the body and not its text; an absent body counts as 0.
                qCCritical(lcChatHistory, "hydration server %lld: body of %lld bytes",
                           static_cast<long long>(apiError.status()),
                           static_cast<long long>(apiError.body().value_or(QString()).size()));
                stored = ChatStreamError::server(apiError.status(), apiError.body());
            } else if (apiError.kind() == APIError::Case::transport) {
                qCCritical(lcChatHistory, "hydration transport: %s",
                           qUtf8Printable(apiError.underlying()));
                stored = ChatStreamError::transport(apiError.underlying());
            } else if (apiError.kind() == APIError::Case::unauthorized) {
                qCCritical(lcChatHistory, "hydration 401 — signing out");
                stored = ChatStreamError::unauthorized();
                signOut = true;
            } else {
                qCCritical(lcChatHistory, "hydration error (unknown): %s",
                           qUtf8Printable(describe(apiError)));
                stored = ChatStreamError::transport(describe(apiError));
            }
        } catch (const std::exception& other) {
            qCCritical(lcChatHistory, "hydration error (unknown): %s",
                       qUtf8Printable(describe(other)));
            stored = ChatStreamError::transport(describe(other));
        } catch (...) {
            qCCritical(lcChatHistory, "hydration error (unknown): not a standard exception");
            stored = ChatStreamError::transport(QStringLiteral("unknown error"));
        }
        // The day is not marked as hydrated on this path, so hydrateCurrentDate may try it again.
        if (stored) {
            m_errorByDate.insert(day, *stored);
            emit errorByDateChanged();
        }
        if (signOut && m_session.signOutHandler()) {
            // The copy lives in the coroutine's frame, so the handler stays alive during the await
            // even if the session's own is replaced.
            const ChatSession::SignOutHandler handler = m_session.signOutHandler();
            co_await handler();
        }
        setIsHydrating(false);
        co_return;
    }
    // No value means the day has no thread. A thread with an empty message list takes the path
    // below instead, which also overwrites the cache.
    if (!history) {
        qCInfo(lcChatHistory, "no thread for %s; hydration empty", qUtf8Printable(day));
        m_hydratedDates.insert(day);
        if (m_session.currentDate() == day) {
            m_transcript->replaceDay(day, m_failed.keeping(day, {}));
            m_transcript->markSeen(day);
        }
        setIsHydrating(false);
        co_return;
    }
    const QList<UIMessage> messages = m_failed.keeping(
        day, ChatTranscript::restored(converted(*history), m_session.isStreamingInto(day)));
    if (m_session.currentDate() == day) {
        m_transcript->replaceDay(day, messages);
        m_transcript->markSeen(day);
        emit historyApplied(*history);
    }
    m_hydratedDates.insert(day);
    // Stored under the day that was fetched, whether or not it is still shown.
    m_cache->replaceMessages(messages, day);
    qCInfo(lcChatHistory, "hydrated %lld messages for %s", static_cast<long long>(history->size()),
           qUtf8Printable(day));
    setIsHydrating(false);
}

OwnedTaskOf<std::optional<QList<HistoryMessage>>> ChatHydrator::fetchDayHistory(QString day) {
    const std::optional<HistoryThread> thread = co_await HistoryThreadLookup::find(m_api, day);
    if (!thread)
        co_return std::nullopt;
    // Recorded before the second request, so the thread id stays known even if loading the
    // messages fails.
    m_threadIdByDate.insert(day, thread->id);
    const HistoryMessageList list = co_await m_api->request(Endpoints::threadMessages(thread->id));
    co_return list.messages;
}

// Changes nothing unless every check passes: the fetch succeeds, the user message is found, an
// assistant message follows it and the day is still shown.
OwnedTaskOf<bool> ChatHydrator::reconcileAfterInterruption(QString userMessageId, QString day) {
    std::optional<QList<HistoryMessage>> history;
    try {
        history = co_await fetchDayHistory(day);
    } catch (const std::exception& error) {
        qCCritical(lcChatHistory, "reconcile error: %s", qUtf8Printable(describe(error)));
        co_return false;
    }
    if (!history || history->isEmpty())
        co_return false;
    qsizetype userIndex = -1;
    for (qsizetype i = 0; i < history->size(); ++i) {
        if (history->at(i).id == userMessageId) {
            userIndex = i;
            break;
        }
    }
    if (userIndex < 0)
        co_return false;
    const QString assistantRole = QStringLiteral("assistant");
    bool answered = false;
    // Looks only behind the user message. For user A, assistant B, user C, asking for A finds B at
    // index 1, while asking for C starts at index 3, past the end, and counts as unanswered.
    for (qsizetype i = userIndex + 1; i < history->size() && !answered; ++i)
        answered = history->at(i).role == assistantRole;
    if (!answered || m_session.currentDate() != day)
        co_return false;
    // Must be taken before replaceDay, or the calls completed on the backend would already be in
    // it and none would count as new.
    const QSet<QString> previous = completedToolCallIds(m_transcript->day(day));
    const QList<UIMessage> messages = m_failed.keeping(
        day, ChatTranscript::restored(converted(*history), m_session.isStreamingInto(day)));
    m_transcript->replaceDay(day, messages);
    emit historyApplied(*history);
    emit interruptionRecovered(day);
    m_hydratedDates.insert(day);
    m_cache->replaceMessages(messages, day);
    qCInfo(lcChatHistory, "reconciled %lld messages for %s after interruption",
           static_cast<long long>(history->size()), qUtf8Printable(day));
    const QSet<QString> names = newlyCompletedToolNames(messages, previous);
    if (!names.isEmpty())
        m_session.toolsReconciled(names, day);
    co_return true;
}

QSet<QString> ChatHydrator::completedToolCallIds(const QList<UIMessage>& messages) {
    QSet<QString> ids;
    for (const UIMessage& message : messages) {
        if (message.role != UIMessage::Role::assistant)
            continue;
        for (const UIMessage::Part& part : message.parts) {
            const UIMessage::ToolPart* tool = part.asTool();
            if (tool && tool->state.kind == UIMessage::ToolState::Kind::complete)
                ids.insert(tool->callId);
        }
    }
    return ids;
}

// Compares call ids but returns tool names. If c1 was complete before and c1 and c2 are now, only
// c2's name is returned; two new calls of one tool give a single name.
QSet<QString> ChatHydrator::newlyCompletedToolNames(const QList<UIMessage>& messages,
                                                    const QSet<QString>& previous) {
    QSet<QString> names;
    for (const UIMessage& message : messages) {
        if (message.role != UIMessage::Role::assistant)
            continue;
        for (const UIMessage::Part& part : message.parts) {
            const UIMessage::ToolPart* tool = part.asTool();
            if (tool && tool->state.kind == UIMessage::ToolState::Kind::complete &&
                !previous.contains(tool->callId))
                names.insert(tool->name);
        }
    }
    return names;
}

// Replaces everything shown for the day with this one message. The day is then marked as hydrated,
// so that hydrateCurrentDate does not overwrite the message with the backend's history. Nothing is
// written to the local cache.
void ChatHydrator::seedAssistantMessage(const QString& text) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString partId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString day = m_session.currentDate();
    m_transcript->replaceDay(
        day, {UIMessage{id, UIMessage::Role::assistant, {UIMessage::Part::text(partId, text)}}});
    m_hydratedDates.insert(day);
}

void ChatHydrator::retry() {
    // The same conditions would make hydrateCurrentDate return, so checking them first keeps the
    // stored error from being cleared without a new load.
    if (m_isHydrating || m_session.inFlight())
        return;
    const QString day = m_session.currentDate();
    // Needed even after a successful load, because hydrateCurrentDate skips days in this set.
    m_hydratedDates.remove(day);
    m_errorByDate.remove(day);
    emit errorByDateChanged();
    hydrateCurrentDate();
}
