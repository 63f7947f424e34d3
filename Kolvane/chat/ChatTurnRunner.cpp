/*
 * Runs a chat turn from launch to settled state: it uploads inline images, joins the new messages
 * to the day's fetched history, reads the answer's event stream and applies each event to the
 * transcript. launch and launchResume install a task handle and defer the work to the event loop;
 * startTurn then awaits upload and stream, passes an exception to handleTurnError and ends in
 * exitTurn. Text and reasoning deltas are buffered and flushed before another kind of event is
 * applied. A newer turn may replace the handle while an older one is suspended, so ownsTurnState
 * guards much of the state they share.
 */
#include "chat/ChatTurnRunner.h"

#include "chat/ChatEventStream.h"
#include "chat/ChatFailedSends.h"
#include "chat/ChatHistoryLog.h"
#include "chat/ChatHydrator.h"
#include "chat/ChatLocalCache.h"
#include "chat/ChatPendingQueue.h"
#include "chat/ChatSession.h"
#include "chat/ChatStreamClient.h"
#include "chat/ChatTranscript.h"
#include "chat/tools/CardActionRecord.h"
#include "day/DayState.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/LogRedaction.h"
#include "platform/AppStateProvider.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "platform/UserNotificationCenter.h"

#include <QPointer>
#include <QTimer>

namespace {

// A cancelled turn noticed at one of its checks.
struct TurnCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// A QSet has no fixed iteration order, so sorting makes equal sets log the same text: {b, a} gives
// "a,b", and an empty set gives an empty string.
QString joinedSorted(const QSet<QString>& names) {
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list.join(QLatin1Char(','));
}

// The bytes of an inline image part, when the part is one.
std::optional<QByteArray> inlineImageBytes(const JSONValue& part) {
    if (part.kind() != JSONValue::Kind::object)
        return std::nullopt;
    const QMap<QString, JSONValue> object = part.toObject();
    if (object.isEmpty())
        return std::nullopt;
    const JSONValue type = object.value(QStringLiteral("type"));
    if (type.kind() != JSONValue::Kind::string || type.toString() != QStringLiteral("file"))
        return std::nullopt;
    const JSONValue mediaType = object.value(QStringLiteral("mediaType"));
    const QString media =
        mediaType.kind() == JSONValue::Kind::string ? mediaType.toString() : QString();
    // A missing or non-string mediaType has become an empty string by now and fails this test too.
    if (!media.startsWith(QStringLiteral("image/")))
        return std::nullopt;
    const JSONValue url = object.value(QStringLiteral("url"));
    if (url.kind() != JSONValue::Kind::string)
        return std::nullopt;
    const QString text = url.toString();
    if (!text.startsWith(QStringLiteral("data:")))
        return std::nullopt;
    // The first comma ends the header of a data URL. In "data:image/png;base64,AAAA" it stands at
    // index 21, so mid(5, 16) gives "image/png;base64" and the payload starts at 22.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    if (!text.mid(5, comma - 5).contains(QStringLiteral("base64")))
        return std::nullopt;
    // The abort option makes malformed base64 yield no result instead of partly decoded bytes.
    // Such a part, like one with a space in its payload, is not taken for an inline image and goes
    // out unchanged.
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(comma + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.mid(comma + 1).contains(QLatin1Char(' ')))
        return std::nullopt;
    return *decoded;
}

// An error as the log may show it: a server's answer body is the user's own
// data, so only its length is written.
QString loggable(const ChatStreamError& error) {
    if (error.kind() == ChatStreamError::Case::server)
        return QStringLiteral("server(%1): body of %2 bytes")
            .arg(error.status())
            .arg(error.body().value_or(QString()).size());
    return error.description();
}

// The request and the id are taken by value so that they live in the coroutine frame during the
// await: the caller drops the returned task and goes on at once. center is a bare pointer and must
// outlive the await. An exception ends here as a log line because nobody awaits the result.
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

// The flag is set first, so code that the stream's cancellation resumes already finds the turn
// cancelled. Without an open stream the flag alone stops the turn, at the next check in
// streamTurn.
void ChatTaskHandle::cancel() {
    cancelled = true;
    if (stream)
        stream->cancel();
}

ChatTurnRunner::ChatTurnRunner(const Services& services, const Parts& parts, QObject* parent)
    : QObject(parent)
    , m_session(*parts.session)
    , m_hydrator(*parts.hydrator)
    , m_queue(*parts.queue)
    , m_failed(*parts.failedSends)
    , m_services(services)
    , m_transcript(parts.transcript)
    , m_deltas(parts.transcript) {
    // Each restored entry comes back as a transport error under its day, whatever kind the failure
    // had when it was marked. The map is filled directly, so no change signal is emitted during
    // construction.
    const QHash<QString, QString> restored = m_failed.restore();
    for (auto it = restored.cbegin(); it != restored.cend(); ++it)
        m_streamErrorByDate.insert(it.key(), ChatStreamError::transport(it.value()));
}

// A suspended streamTurn holds its own reference to the handle and tests it before it uses the
// runner again, so cancelling here makes it stop.
ChatTurnRunner::~ChatTurnRunner() {
    if (m_currentTask)
        m_currentTask->cancel();
}

// --- Fields ----------------------------------------------------------------

#define KV_SET(member, value, signal)                                                              \
    do {                                                                                           \
        if (member == (value))                                                                     \
            return;                                                                                \
        member = (value);                                                                          \
        emit signal();                                                                             \
    } while (false)

// No signal goes with this field. It collects tool names during an answer, and finishMessage reads
// them for the notification.
void ChatTurnRunner::setLastTurnCompletedTools(const QSet<QString>& tools) {
    m_lastTurnCompletedTools = tools;
}
// The macro's return leaves the setter itself when the value is unchanged. The signal therefore
// marks a real change, and it comes after the assignment, so slots read the new value.
void ChatTurnRunner::setStreamErrorByDate(const QHash<QString, ChatStreamError>& errors) {
    KV_SET(m_streamErrorByDate, errors, streamErrorByDateChanged);
}
void ChatTurnRunner::setStreamingTurnId(const std::optional<QString>& id) {
    KV_SET(m_streamingTurnId, id, streamingTurnIdChanged);
}
void ChatTurnRunner::setPendingOffDayCompletion(const std::optional<QString>& day) {
    KV_SET(m_pendingOffDayCompletion, day, pendingOffDayCompletionChanged);
}
void ChatTurnRunner::setCurrentTask(const ChatTask& task) {
    m_currentTask = task;
}
void ChatTurnRunner::setStreamBackgroundTaskID(BackgroundTaskGrant::Identifier id) {
    m_streamBackgroundTaskID = id;
}
void ChatTurnRunner::setStreamingDate(const std::optional<QString>& day) {
    KV_SET(m_streamingDate, day, streamingDateChanged);
}

#undef KV_SET

// A day holds one error, and a later one replaces it. Unlike the setter for the whole map, this
// emits even when the new error equals the old.
void ChatTurnRunner::setStreamError(const QString& day, const ChatStreamError& error) {
    m_streamErrorByDate.insert(day, error);
    emit streamErrorByDateChanged();
}

// The signal is emitted even if the day had no error.
void ChatTurnRunner::removeStreamError(const QString& day) {
    m_streamErrorByDate.remove(day);
    emit streamErrorByDateChanged();
}

// --- Starting and running a turn -----------------------------------------------

void ChatTurnRunner::launch(QList<ChatTurnMessage> messages, QString day) {
    // The handle is installed before the start is deferred, so a cancel() in between already
    // reaches this turn. Installing it does not cancel an earlier turn, which merely loses its
    // ownership of the shared state.
    const ChatTask task = std::make_shared<ChatTaskHandle>();
    for (const ChatTurnMessage& message : std::as_const(messages))
        task->sentIds.append(message.id);
    setCurrentTask(task);
    // The zero timer starts the turn from the event loop, after the caller has returned. With this
    // as context object, the call is dropped if the runner is destroyed first.
    QTimer::singleShot(0, this, [this, messages, day, task] { startTurn(messages, day, task); });
}

void ChatTurnRunner::launchResume(ChatTurnMessage wire, QString day) {
    const ChatTask task = std::make_shared<ChatTaskHandle>();
    // The one resumed message is all this turn sends, so finishMessage has just this id to clear
    // from the failed sends.
    task->sentIds = {wire.id};
    setCurrentTask(task);
    QTimer::singleShot(0, this, [this, wire, day, task] { resumeTask(wire, day, task); });
}

// With m_currentTask cleared, ownsTurnState is true for the cancelled turn as well. Its exitTurn
// therefore still ends the background grant and resets the in-flight state, unless a new launch
// installs a handle before that.
void ChatTurnRunner::cancel() {
    if (m_currentTask)
        m_currentTask->cancel();
    setCurrentTask(nullptr);
    m_session.setStreamingInto(std::nullopt);
    setStreamingTurnId(std::nullopt);
}

// Asks first whether the server already answered the interrupted message, and sends it again only
// if not. This keeps a message whose answer was merely lost on the way from being posted twice.
OwnedTask ChatTurnRunner::resumeTask(ChatTurnMessage wire, QString day, ChatTask task) {
    const bool recovered = co_await m_hydrator.reconcileAfterInterruption(wire.id, day);
    if (recovered) {
        // The server had it and answered it: it is no longer a failed send.
        m_failed.forget(day, wire.id);
        // This path never enters startTurn, so no exitTurn follows to clear the in-flight flag.
        m_session.setInFlight(false);
        co_return;
    }
    QList<ChatTurnMessage> messages{wire};
    co_await startTurn(std::move(messages), day, task);
}

// The arguments are taken by value because the coroutine lives on after the timer callback that
// started it has returned and its captures are gone.
OwnedTask ChatTurnRunner::startTurn(QList<ChatTurnMessage> messages, QString day, ChatTask task) {
    setStreamingDate(day);
    m_session.setStreamingInto(day);
    // The grant is taken before the first await, so it covers the image upload as well as the
    // stream.
    beginStreamBackgroundTask();
    // Besides naming the turn in the log, this id is what handleTurnError gives to the
    // reconciliation. An empty list gets the placeholder, as constLast() needs at least one
    // element.
    const QString trailingId =
        messages.isEmpty() ? QStringLiteral("<empty>") : messages.constLast().id;
    qCInfo(lcChatHistory, "[stream] turn start userMsgCount=%lld trailingId=%s date=%s appState=%d",
           static_cast<long long>(messages.size()), qUtf8Printable(trailingId), qUtf8Printable(day),
           static_cast<int>(m_services.appState->state()));
    QStringList sentIds;
    for (const ChatTurnMessage& message : std::as_const(messages))
        sentIds.append(message.id);
    // C++ does not allow co_await inside a catch handler, so the exception is carried out of it
    // and handled by an awaited call further down.
    std::exception_ptr error;
    try {
        QList<ChatTurnMessage> uploaded = co_await uploadInlineImages(messages);
        co_await streamTurn(std::move(uploaded), day, task);
    } catch (...) {
        error = std::current_exception();
    }
    // Nothing writes into the day any more: what the recovery brings back
    // from the server is settled as any restored day is.
    if (ownsTurnState(task))
        m_session.setStreamingInto(std::nullopt);
    if (error)
        co_await handleTurnError(error, day, trailingId, sentIds, task);
    // Runs after success, failure and cancellation alike, and after any recovery has finished.
    exitTurn(trailingId, day, task);
}

// Returns copies of the messages in which an inline image's url is replaced by the key its upload
// returned. Messages and parts keep their order, and images are uploaded one after another. An
// upload failure does not fail the turn.
OwnedTaskOf<QList<ChatTurnMessage>>
ChatTurnRunner::uploadInlineImages(QList<ChatTurnMessage> messages) {
    // The pointer is read before the first suspension. After an await the loop works with the
    // frame's own variables and does not reach through the runner.
    APIClient* api = m_services.api;
    QList<ChatTurnMessage> result;
    for (const ChatTurnMessage& message : messages) {
        ChatTurnMessage uploaded{message.id, message.role, {}};
        for (const JSONValue& part : message.parts) {
            const std::optional<QByteArray> bytes = inlineImageBytes(part);
            if (!bytes) {
                uploaded.parts.append(part);
                continue;
            }
            std::optional<QString> key;
            try {
                key = co_await api->uploadImage(*bytes, QStringLiteral("photo.jpg"));
            } catch (const std::exception& error) {
                qCWarning(lcChatHistory, "image upload failed, sending it inline: %s",
                          qUtf8Printable(describe(error)));
            } catch (...) {
                qCWarning(lcChatHistory,
                          "image upload failed (not a standard exception), sending it inline");
            }
            // key is still empty after a failed upload, so the original part with its data URL
            // takes the place of the uploaded one.
            if (!key) {
                uploaded.parts.append(part);
                continue;
            }
            // Only url is overwritten. type, mediaType and the part's other members go out as they
            // came.
            QMap<QString, JSONValue> object = part.toObject();
            object.insert(QStringLiteral("url"), JSONValue::fromString(*key));
            uploaded.parts.append(JSONValue::fromObject(object));
        }
        result.append(uploaded);
    }
    co_return result;
}

// Prepares messages for sending by dropping those without parts and stripping provider metadata
// from the rest. Emptiness is tested before the stripping: a message whose single part is
// {"providerMetadata": ...} stays, with {} as its part.
QList<ChatTurnMessage> ChatTurnRunner::sanitizeWireHistory(const QList<ChatTurnMessage>& messages) {
    QList<ChatTurnMessage> result;
    for (const ChatTurnMessage& message : messages) {
        if (message.parts.isEmpty())
            continue;
        ChatTurnMessage clean{message.id, message.role, {}};
        for (const JSONValue& part : message.parts)
            clean.parts.append(removingProviderMetadata(part));
        result.append(clean);
    }
    return result;
}

// A plain task with a guard of its own: an owned await resumes its frame from
// inside the awaited task, so draining a burst of events that are already
// buffered would nest one level of stack per event.
QCoro::Task<> ChatTurnRunner::streamTurn(QList<ChatTurnMessage> messages, QString day,
                                         ChatTask task) {
    // The runner may be destroyed while this coroutine is suspended. self shows whether it still
    // exists, and it must be tested after an await before any member is used.
    QPointer<ChatTurnRunner> self(this);
    // Catches a cancellation that came before the start or during the upload, so no history is
    // fetched for a dead turn.
    if (task->cancelled)
        throw TurnCancelled();
    const std::optional<QList<HistoryMessage>> fetched = co_await m_hydrator.fetchDayHistory(day);
    if (!self || task->cancelled)
        throw TurnCancelled();
    // A fetch without a result counts as an empty history, and the turn then sends only its own
    // messages.
    const QList<HistoryMessage> history = fetched.value_or(QList<HistoryMessage>());
    QList<ChatTurnMessage> wire;
    QSet<QString> ids;
    for (const HistoryMessage& message : history) {
        wire.append(ChatTurnMessage{message.id, message.role, message.rawParts});
        ids.insert(message.id);
    }
    // History comes first and wins on equal ids. With history [a, b] and messages [b, c] the
    // request holds a, b, c, with b as the server returned it. Since ids grows in this loop too, a
    // repeat within messages is also dropped.
    for (const ChatTurnMessage& message : messages) {
        if (ids.contains(message.id))
            continue;
        wire.append(message);
        ids.insert(message.id);
    }
    // The cleaning runs on the joined list, so it covers fetched history as well as new messages.
    std::unique_ptr<ChatEventStream> stream =
        m_services.client->eventStream(sanitizeWireHistory(wire), day);
    // The handle only borrows the stream so that cancel() can reach it. The unique_ptr in this
    // frame stays the owner.
    task->stream = stream.get();
    // The handle must not point at the stream once it is gone.
    struct Detach {
        // detach is declared after stream and is therefore destroyed before it. The pointer is
        // cleared while the stream still exists, on a return as well as on a throw.
        ChatTask task;
        ~Detach() { task->stream = nullptr; }
    } detach{task};
    while (true) {
        std::optional<UIStreamEvent> event = co_await stream->next();
        // No event means the end of the stream. This is tested before the cancelled flag, so a
        // stream that ends without an event counts as a normal end even when the turn was
        // cancelled meanwhile.
        if (!event)
            co_return;
        if (!self || task->cancelled)
            throw TurnCancelled();
        applyEvent(*event, day, task);
    }
}

// --- Failures of a turn --------------------------------------------------------

OwnedTask ChatTurnRunner::handleTurnError(std::exception_ptr error, QString day, QString trailingId,
                                          QStringList sentIds, ChatTask task) {
    // none leaves no error behind and serves cancellation. recover asks the server for the answer
    // before the turn counts as failed, while giveUp records the failure at once. signOut also
    // empties the queue and runs the session's handler.
    enum class Action {
        none,
        recover,
        giveUp,
        signOut
    };
    Action action = Action::none;
    std::optional<ChatStreamError> stored;
    try {
        // Rethrowing sorts the exception by type. TurnCancelled needs its handler ahead of
        // std::exception, its base, or a cancelled turn would be stored as an unknown transport
        // error. The handlers only choose an action and an error; the awaits come after them.
        std::rethrow_exception(error);
    } catch (const TurnCancelled&) {
    } catch (const ChatStreamError& streamError) {
        if (streamError.kind() != ChatStreamError::Case::canceled) {
            qCCritical(lcChatHistory, "stream error: %s",
                       qUtf8Printable(LogRedaction::text(loggable(streamError))));
            // After a broken transport the server may still have finished the answer, so that case
            // is checked with the server. The other kinds are given up at once.
            action = streamError.kind() == ChatStreamError::Case::transport ? Action::recover
                                                                            : Action::giveUp;
            stored = streamError;
        }
    } catch (const APIError& apiError) {
        switch (apiError.kind()) {
        case APIError::Case::server:
            qCCritical(lcChatHistory, "history reload server %lld: body of %lld bytes",
                       static_cast<long long>(apiError.status()),
                       static_cast<long long>(apiError.body().value_or(QString()).size()));
            action = Action::giveUp;
            // Errors of the history fetch are translated into ChatStreamError so that a day's
            // error has one type: a 503 there is stored as a server error with status 503.
            stored = ChatStreamError::server(apiError.status(), apiError.body());
            break;
        case APIError::Case::decoding:
            qCCritical(lcChatHistory, "history reload decoding: %s",
                       qUtf8Printable(LogRedaction::text(apiError.underlying())));
            action = Action::giveUp;
            stored = ChatStreamError::decoding(apiError.underlying());
            break;
        case APIError::Case::transport:
            qCCritical(lcChatHistory, "history reload transport: %s",
                       qUtf8Printable(apiError.underlying()));
            action = Action::recover;
            stored = ChatStreamError::transport(apiError.underlying());
            break;
        case APIError::Case::unauthorized:
            qCCritical(lcChatHistory, "history reload 401 — signing out");
            action = Action::signOut;
            stored = ChatStreamError::unauthorized();
            break;
        default:
            qCCritical(lcChatHistory, "stream error (unknown): %s",
                       qUtf8Printable(describe(apiError)));
            action = Action::giveUp;
            stored = ChatStreamError::transport(describe(apiError));
            break;
        }
    } catch (const std::exception& other) {
        qCCritical(lcChatHistory, "stream error (unknown): %s", qUtf8Printable(describe(other)));
        action = Action::giveUp;
        stored = ChatStreamError::transport(describe(other));
    } catch (...) {
        qCCritical(lcChatHistory, "stream error (unknown): %s", "not a standard exception");
        action = Action::giveUp;
        stored = ChatStreamError::transport(QStringLiteral("unknown error"));
    }
    ChatPendingQueue& queue = m_queue;
    // The batch stash belongs to the running turn; a turn that a newer one
    // has replaced leaves it alone.
    const bool owner = ownsTurnState(task);
    switch (action) {
    case Action::none:
        break;
    case Action::giveUp:
        // The batch goes back into the queue so that its rows are not lost with the failed turn.
        if (owner)
            queue.restoreBatch(m_session.currentDate());
        setStreamError(day, *stored);
        // The mark gets the loggable text, so for a server error it holds the status and the
        // body's length but not the body. The day's stream error keeps the full value.
        m_failed.mark(day, sentIds, loggable(*stored));
        break;
    case Action::recover: {
        const bool recovered = co_await m_hydrator.reconcileAfterInterruption(trailingId, day);
        if (recovered) {
            // Ownership is asked again instead of using owner, because a newer turn may have
            // started during the await and the stash would then be that turn's.
            if (ownsTurnState(task))
                queue.setStash(std::nullopt);
        } else {
            if (ownsTurnState(task))
                queue.restoreBatch(m_session.currentDate());
            setStreamError(day, *stored);
            m_failed.mark(day, sentIds, loggable(*stored));
        }
        break;
    }
    case Action::signOut:
        // The stash is dropped, not restored: the queue is being emptied, and rows put back would
        // belong to a session that is ending.
        if (owner)
            queue.setStash(std::nullopt);
        queue.clearAll();
        setStreamError(day, *stored);
        if (m_session.signOutHandler()) {
            // The local copy keeps the callable alive across the await, even if the session's
            // handler is replaced or cleared while it runs.
            const ChatSession::SignOutHandler handler = m_session.signOutHandler();
            co_await handler();
        }
        break;
    }
}

// --- Background grant and notification -------------------------------------

void ChatTurnRunner::beginStreamBackgroundTask() {
    // At most one grant is held at a time. A turn that starts while an earlier one's grant is open
    // goes on under that grant, and the exitTurn of the turn that owns the state ends it.
    if (m_streamBackgroundTaskID != BackgroundTaskGrant::invalid)
        return;
    QPointer<ChatTurnRunner> self(this);
    const auto id = m_services.backgroundTasks->begin(QStringLiteral("chat-stream"), [self] {
        // The grant is ended from the event loop and not inside the expiration callback. By then
        // the runner may be gone, so self is tested again. Expiry gives back the grant but does
        // not cancel the turn.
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

void ChatTurnRunner::endStreamBackgroundTask() {
    // Makes a second call harmless: after the expiration handler has ended the grant, exitTurn
    // still calls this.
    if (m_streamBackgroundTaskID == BackgroundTaskGrant::invalid)
        return;
    // The copy is needed for the log line, since the field is reset before it is written.
    const auto id = m_streamBackgroundTaskID;
    m_services.backgroundTasks->end(id);
    setStreamBackgroundTaskID(BackgroundTaskGrant::invalid);
    qCInfo(lcChatHistory, "[bg] ended chat-stream background task (id=%lld)",
           static_cast<long long>(id));
}

// The first match decides, so a turn that used several tools is described by the topmost one:
// {logWeight, addMealEntries} gives the meal text. An empty set or a set of other names gives the
// general reply text.
QString ChatTurnRunner::turnFinishedText(const QSet<QString>& tools) {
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

void ChatTurnRunner::postTurnFinishedNotification(const QString& messageId,
                                                  const QSet<QString>& tools) {
    const ApplicationState state = m_services.appState->state();
    UserNotificationCenter& center = *m_services.notifications;
    const NotificationAuthorizationStatus status = center.authorizationStatus();
    // Only tools named in defaultRefreshToolNames() may shape the text. The log line shows both
    // sets, so a general text can be traced to a tool that was filtered out.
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
    // This and the permission test come after the log line, so a skipped notification still leaves
    // its reasons in the log.
    if (state != ApplicationState::background) {
        qCInfo(lcChatHistory, "[notif] skip — app not in background");
        return;
    }
    if (status != NotificationAuthorizationStatus::authorized) {
        qCInfo(lcChatHistory, "[notif] skip — notification permission not authorized");
        return;
    }
    // The answer's id is part of the request identifier, which keeps the requests of different
    // answers apart.
    UserNotificationRequest request{QStringLiteral("chat.turnFinished.") + messageId, tr("Kolvane"),
                                    turnFinishedText(meaningful)};
    postNotification(&center, std::move(request), messageId);
}

// --- Stream events -----------------------------------------------------------

ChatTurnRunner::ToolCards& ChatTurnRunner::toolCards(const UIMessage& message) {
    // The index maps a call id to the position of its last tool part, and cards.parts counts the
    // parts already read. Positions are stored instead of pointers because appending to the list
    // may move its elements.
    ToolCards& cards = m_toolCards[message.id];
    const qsizetype count = message.parts.size();
    // Parts another hand took away are read afresh; parts added at the end
    // (a new card, a text delta's new part) are read on from where the index
    // stopped, so that an answer of many cards costs each card once.
    if (count < cards.parts)
        cards = {};
    // With 3 parts indexed and 5 present, only positions 3 and 4 are read. insert replaces an
    // earlier entry, so when a call id repeats, the later card wins.
    for (; cards.parts < count; ++cards.parts) {
        if (const UIMessage::ToolPart* tool = message.parts[cards.parts].asTool())
            cards.latest.insert(tool->callId, cards.parts);
    }
    return cards;
}

// Finds the newest card of a call, or null. The pointer leads into message.parts and is valid only
// until that list changes, so the callers use it at once inside their transcript update.
UIMessage::ToolPart* ChatTurnRunner::latestToolPart(UIMessage& message, const QString& callId) {
    ToolCards& cards = toolCards(message);
    auto found = cards.latest.constFind(callId);
    if (found == cards.latest.cend())
        return nullptr;
    // A replacement that keeps the number of parts escapes the count test in toolCards. The hit is
    // therefore checked against the part itself before it is trusted.
    UIMessage::ToolPart* tool = message.parts[*found].asTool();
    if (tool && tool->callId == callId)
        return tool;
    // The answer's parts were changed in place behind the index.
    cards = {};
    // The entry was just reset, so this call reads the parts again from position 0, and the second
    // lookup is final.
    ToolCards& fresh = toolCards(message);
    found = fresh.latest.constFind(callId);
    return found != fresh.latest.cend() ? message.parts[*found].asTool() : nullptr;
}

// Applies an event from outside the stream loop on behalf of the current turn. Without a current
// task the handle is null, which ownsTurnState accepts.
void ChatTurnRunner::applyStreamEvent(const UIStreamEvent& event, const QString& day) {
    applyEvent(event, day, m_currentTask);
}

// The first activity fixes the start time, and later calls for the same answer leave it alone.
// finishMessage measures the duration from it and removes the entry.
void ChatTurnRunner::markTurnActivityStarted(const QString& messageId) {
    if (m_turnActivityStartedAt.contains(messageId))
        return;
    m_turnActivityStartedAt.insert(messageId, m_services.clock->now());
}

void ChatTurnRunner::applyEvent(const UIStreamEvent& event, const QString& day,
                                const ChatTask& task) {
    using Kind = UIStreamEvent::Kind;
    // Deltas are only collected here and return before the flush below. The last field of the key
    // tells reasoning from text, so equal part ids of the two kinds do not mix.
    if (event.kind == Kind::textAppended) {
        markTurnActivityStarted(event.messageId);
        m_deltas.add({day, event.messageId, event.partId, false}, event.delta);
        return;
    }
    if (event.kind == Kind::reasoningAppended) {
        m_deltas.add({day, event.messageId, event.partId, true}, event.delta);
        return;
    }
    // Buffered deltas have to reach the transcript before an event that adds a part or finishes
    // the message, or the parts would not follow the order of the stream.
    m_deltas.flush();
    switch (event.kind) {
    case Kind::assistantMessageStarted: {
        // A stream may start a second answer before the first is over; the
        // turn's end settles each of them.
        if (task && !task->assistantMessageIds.contains(event.messageId))
            task->assistantMessageIds.append(event.messageId);
        // find gives null for a day the transcript does not hold, and the answer then counts as
        // new.
        const QList<UIMessage>* messages = m_transcript->find(day);
        const bool known =
            messages && std::any_of(messages->cbegin(), messages->cend(),
                                    [&](const UIMessage& m) { return m.id == event.messageId; });
        setStreamingTurnId(event.messageId);
        // A repeated start of the same answer continues it.
        if (known)
            break;
        // A new answer begins with no completed tools. A repeated start has left the switch above
        // and keeps the names gathered so far.
        setLastTurnCompletedTools({});
        m_transcript->append(day, UIMessage{event.messageId, UIMessage::Role::assistant, {}});
        break;
    }
    case Kind::reasoningStarted:
        markTurnActivityStarted(event.messageId);
        m_transcript->update(day, event.messageId, [&](UIMessage& message) {
            // A repeated start of the same reasoning part leaves the existing one and its text
            // untouched. The return leaves only the lambda.
            for (const UIMessage::Part& part : message.parts) {
                const UIMessage::ReasoningPart* reasoning = part.asReasoning();
                if (reasoning && reasoning->id == event.partId)
                    return;
            }
            message.parts.append(UIMessage::Part::reasoning(event.partId, QString(), true));
        });
        break;
    case Kind::reasoningFinished:
        m_transcript->update(day, event.messageId, [&](UIMessage& message) {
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
        m_transcript->update(day, event.messageId, [&](UIMessage& message) {
            message.parts.append(
                UIMessage::Part::tool(event.callId, event.name, UIMessage::ToolState::pending()));
        });
        m_session.toolStarted(event.name);
        break;
    case Kind::toolPartInputAvailable: {
        // A call whose input was not streamed arrives whole, without a start
        // frame: it gets its part here, as the start would have given it.
        bool started = false;
        m_transcript->update(day, event.messageId, [&](UIMessage& message) {
            UIMessage::ToolPart* tool = latestToolPart(message, event.callId);
            // Only a pending card takes the input. If the newest card with this id is already
            // settled, the event counts as a new call and gets its own card, which later lookups
            // then find first.
            if (tool && tool->state.kind == UIMessage::ToolState::Kind::pending) {
                tool->input = event.value;
                return;
            }
            message.parts.append(UIMessage::Part::tool(
                event.callId, event.name, UIMessage::ToolState::pending(), event.value));
            started = true;
        });
        // The session hears of a call once: here only if this event opened the card, otherwise
        // from toolPartStarted.
        if (started) {
            markTurnActivityStarted(event.messageId);
            m_session.toolStarted(event.name);
        }
        break;
    }
    case Kind::toolPartCompleted: {
        // The name comes from the card that callId leads to, not from the event. If no card is
        // found it stays empty, and neither the tool set nor the session records a completion.
        std::optional<QString> name;
        m_transcript->update(day, event.messageId, [&](UIMessage& message) {
            if (UIMessage::ToolPart* tool = latestToolPart(message, event.callId)) {
                tool->state = UIMessage::ToolState::complete();
                tool->output = event.value;
                name = tool->name;
            }
        });
        if (name) {
            m_lastTurnCompletedTools.insert(*name);
            m_session.toolCompleted(*name, day);
        }
        break;
    }
    case Kind::toolPartFailed:
        m_transcript->update(day, event.messageId, [&](UIMessage& message) {
            // Unlike a refusal, a failure settles the newest card in whatever state it is, and an
            // output it already had is removed.
            if (UIMessage::ToolPart* tool = latestToolPart(message, event.callId)) {
                tool->state = UIMessage::ToolState::error(event.errorText);
                tool->output.reset();
            }
        });
        break;
    case Kind::toolPartRefused:
        // A refusal settles only the call its own step opened. One that
        // comes without an open card (its step sent no start, and an earlier
        // step's call of that id is finished) is a call of its own: it gets
        // a failed card, and the earlier card keeps what it showed.
        m_transcript->update(day, event.messageId, [&](UIMessage& message) {
            UIMessage::ToolPart* tool = latestToolPart(message, event.callId);
            if (tool && tool->state.kind == UIMessage::ToolState::Kind::pending) {
                tool->state = UIMessage::ToolState::error(event.errorText);
                tool->output.reset();
                return;
            }
            message.parts.append(UIMessage::Part::tool(
                event.callId, event.name, UIMessage::ToolState::error(event.errorText)));
        });
        break;
    case Kind::messageFinished:
        finishMessage(event.messageId, day, task);
        break;
    // This frame only records the day's error. The turn keeps reading until the stream ends or
    // throws.
    case Kind::streamFailed:
        if (event.error)
            setStreamError(day, *event.error);
        break;
    // Both kinds have returned ahead of the switch, so there is nothing left to do for them here.
    case Kind::textAppended:
    case Kind::reasoningAppended:
        break;
    }
}

void ChatTurnRunner::finishMessage(const QString& messageId, const QString& day,
                                   const ChatTask& task) {
    // Reasoning parts that got no finish event of their own are closed along with the answer.
    m_transcript->update(day, messageId, [](UIMessage& message) {
        for (UIMessage::Part& part : message.parts) {
            if (UIMessage::ReasoningPart* reasoning = part.asReasoning())
                reasoning->isStreaming = false;
        }
    });
    const auto started = m_turnActivityStartedAt.constFind(messageId);
    if (started != m_turnActivityStartedAt.cend()) {
        // Milliseconds become seconds with a fraction: 2500 ms is stored as 2.5.
        const double seconds =
            static_cast<double>(started->msecsTo(m_services.clock->now())) / 1000.0;
        m_turnDurations.insert(messageId, seconds);
        emit turnDurationsChanged();
        // Without the entry, a second end of the same message skips this block and the duration
        // stays as first measured. The removal comes after the last use of started, which it
        // invalidates.
        m_turnActivityStartedAt.remove(messageId);
    }
    // The index is only a cache; a later event for this answer would build it again from the
    // parts.
    m_toolCards.remove(messageId);
    // A second answer may have started in the same stream, and its id must not be cleared by the
    // end of the first.
    if (m_streamingTurnId == messageId)
        setStreamingTurnId(std::nullopt);
    // The turn's messages were answered: a failed send among them (a retry)
    // is failed no more. Until now a quit keeps it failed.
    if (task) {
        for (const QString& id : std::as_const(task->sentIds))
            m_failed.forget(day, id);
    }
    const QSet<QString> tools = m_lastTurnCompletedTools;
    // A stream delivers its end twice ("finish", then the end of the body).
    // By the second one the queue drain may already have started the next
    // batch turn: its in-flight state and batch stash are not this turn's.
    if (ownsTurnState(task)) {
        m_session.setInFlight(false);
        m_queue.setStash(std::nullopt);
    }
    m_transcript->persist(day);
    // An answer for the day on display counts as seen at once. For another day its key is kept as
    // a pending completion instead.
    if (day == m_session.currentDate())
        m_transcript->markSeen(day);
    else
        setPendingOffDayCompletion(day);
    // Remembering the id limits the notice to one per answer, although the end is delivered twice.
    if (!m_finishedNoticeIds.contains(messageId)) {
        m_finishedNoticeIds.insert(messageId);
        postTurnFinishedNotification(messageId, tools);
    }
    // The drain is requested last, after the in-flight flag and the stash of an owning turn are
    // cleared, so the next batch does not meet this turn's leftovers.
    m_queue.scheduleDrain();
}

// True for the turn whose handle is current, and for every turn while no handle is set, as after
// cancel(). It is false only once another handle has taken the place.
bool ChatTurnRunner::ownsTurnState(const ChatTask& task) const {
    return !m_currentTask || m_currentTask == task;
}

void ChatTurnRunner::exitTurn(const QString& trailingId, const QString& day, const ChatTask& task) {
    qCInfo(lcChatHistory, "[stream] turn exit trailingId=%s appState=%d",
           qUtf8Printable(trailingId), static_cast<int>(m_services.appState->state()));
    // Deltas still in the buffer must be in the transcript before the open parts are closed and
    // the day is persisted.
    m_deltas.flush();
    // This runs before the ownership test because it touches only the answers listed in this
    // turn's own handle. A turn that was replaced still has to settle them.
    closeOpenParts(day, task);
    // A newer turn already running keeps its grant, in-flight state and day.
    if (!ownsTurnState(task))
        return;
    endStreamBackgroundTask();
    m_session.setInFlight(false);
    // A failure has restored or dropped the batch by now; a turn that simply
    // ended (even with an empty answer) was delivered, and its rows must not
    // come back into the queue on a later stop.
    m_queue.setStash(std::nullopt);
    // The day is released only by the owner. A newer turn has set its own in startTurn, and
    // clearing it would hide that turn's progress.
    setStreamingDate(std::nullopt);
}

void ChatTurnRunner::closeOpenParts(const QString& day, const ChatTask& task) {
    if (!task)
        return;
    // A turn that failed or was cancelled never saw its answers finish: their
    // reasoning must not stay open with a spinner. A card still waiting when
    // the turn is over gets no result any more (its call was refused, or the
    // answer broke off): it fails rather than saying "Working..." for ever.
    bool changed = false;
    for (const QString& id : std::as_const(task->assistantMessageIds)) {
        m_toolCards.remove(id);
        const QList<UIMessage>* messages = m_transcript->find(day);
        // The ids all belong to this one day, so if the day is missing there is no answer left to
        // settle.
        if (!messages)
            return;
        const auto found = std::find_if(messages->cbegin(), messages->cend(),
                                        [&](const UIMessage& message) { return message.id == id; });
        // Answers that finished cleanly are passed over, so an ordinary turn causes no further
        // update or write here.
        if (found == messages->cend() || !ChatTranscript::hasUnfinishedParts(*found))
            continue;
        m_transcript->update(day, id, ChatTranscript::endUnfinishedParts);
        changed = true;
    }
    // The day is written once after the loop, however many answers had to be closed.
    if (changed)
        m_transcript->persist(day);
}
