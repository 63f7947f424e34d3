// The turn road of the chat store: sending, running a turn, its failures,
// the user's controls, the queue and batch turns, and hydration from the
// backend's history.

#include "chat/ChatEventStream.h"
#include "chat/ChatHistoryEndpoints.h"
#include "chat/ChatHistoryLog.h"
#include "chat/ChatImageFolder.h"
#include "chat/ChatLocalCache.h"
#include "chat/ChatStreamClient.h"
#include "chat/ChatStreamingStore.h"
#include "chat/HistoryThreadLookup.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "platform/AppStateProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

namespace {

// A cancelled turn or hydration noticed at one of its checks.
struct TaskCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

QString trimmed(const QString& text) {
    return text.trimmed();
}

QString describe(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// The bytes of an inline image part, when the part is one.
std::optional<QByteArray> inlineImageBytes(const JSONValue& part) {
    // Each check below must pass in turn for a part to count as an inline image; a part that fails
    // at any step yields nothing, so callers can pass it on as it is.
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
    if (!media.startsWith(QStringLiteral("image/")))
        return std::nullopt;
    const JSONValue url = object.value(QStringLiteral("url"));
    if (url.kind() != JSONValue::Kind::string)
        return std::nullopt;
    const QString text = url.toString();
    if (!text.startsWith(QStringLiteral("data:")))
        return std::nullopt;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    // The header lies between the five characters of "data:" and the first comma. For
    // "data:image/jpeg;base64,AAAA" the comma is at index 22, so mid(5, 17) gives
    // "image/jpeg;base64", which names the encoding this function can decode.
    if (!text.mid(5, comma - 5).contains(QStringLiteral("base64")))
        return std::nullopt;
    // Characters outside Latin-1 turn into question marks here, which are not base64 digits, so
    // such a payload fails to decode and is not half read.
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(comma + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.mid(comma + 1).contains(QLatin1Char(' ')))
        return std::nullopt;
    return *decoded;
}

} // namespace

// --- Sending -------------------------------------------------------------------

std::optional<PendingMessage>
ChatStreamingStore::makePendingMessage(const QString& text, const QList<QImage>& images,
                                       const std::optional<ReplyToData>& reply) {
    return PendingMessage::make(text, images, reply, *m_images);
}

// Starts a turn for one message, or queues it while the store is busy. Text that is blank after
// trimming is accepted when images come with it; with neither, the call has no effect and the
// staged reply stays.
void ChatStreamingStore::send(const QString& text, const QList<QImage>& images) {
    const QString message = trimmed(text);
    if (message.isEmpty() && images.isEmpty())
        return;
    // Hydration also counts as busy: it replaces the shown day's messages when it finishes, so a
    // message appended now could be overwritten.
    if (m_isHydrating || m_inFlight) {
        enqueue(message, images);
        return;
    }
    const std::optional<ReplyToData> reply = m_stagedReply;
    setStagedReply(std::nullopt);
    const std::optional<PendingMessage> pending = makePendingMessage(message, images, reply);
    if (!pending)
        return;
    // The day is copied once and handed through the whole turn, since the user may switch to
    // another day while the coroutines are suspended.
    const QString day = m_currentDate;
    appendMessage(pending->userMessage, day);
    setLastUserText(message);
    removeStreamError(day);
    // Set before the turn really starts. The launch is deferred, and a second send in the same
    // event loop turn must already find the flag and go to the queue.
    setInFlight(true);
    persistDay(day);
    // The handle exists before the coroutine does, so a stop that arrives ahead of the deferred
    // start still has something to cancel.
    const Task task = std::make_shared<TaskHandle>();
    setCurrentTask(task);
    launchTurn({pending->wireMessage}, day, task);
}

// The reply staged at this moment is bound to the queued message and then cleared, so that it does
// not attach itself to whatever is typed next.
void ChatStreamingStore::enqueue(const QString& text, const QList<QImage>& images) {
    const std::optional<ReplyToData> reply = m_stagedReply;
    setStagedReply(std::nullopt);
    if (std::optional<PendingMessage> pending = makePendingMessage(text, images, reply)) {
        m_pendingQueue.append(*pending);
        emit pendingQueueChanged();
    }
}

// Defers the start to the next event loop turn, so the caller finishes its state changes first.
// With the store as the timer's context, the callback is dropped if the store is destroyed before
// it fires.
void ChatStreamingStore::launchTurn(QList<ChatTurnMessage> messages, QString day, Task task) {
    QTimer::singleShot(0, this, [this, messages, day, task] { startTurn(messages, day, task); });
}

QCoro::Task<> ChatStreamingStore::startTurn(QList<ChatTurnMessage> messages, QString day,
                                            Task task) {
    // The guard is tested after each co_await, because the store can be destroyed while the
    // coroutine is suspended; members may be touched again only once it proves non-null.
    QPointer<ChatStreamingStore> self(this);
    setStreamingDate(day);
    beginStreamBackgroundTask();
    // The last message's id identifies the turn in the logs and, after a transport failure, is the
    // id that recovery looks for in the backend's history. For a batch it is the id of the last
    // row.
    const QString trailingId =
        messages.isEmpty() ? QStringLiteral("<empty>") : messages.constLast().id;
    qCInfo(lcChatHistory, "[stream] turn start userMsgCount=%lld trailingId=%s date=%s appState=%d",
           static_cast<long long>(messages.size()), qUtf8Printable(trailingId), qUtf8Printable(day),
           static_cast<int>(m_appState->state()));
    // The exception is carried out of the try block because C++ does not allow co_await inside a
    // catch handler, and the error handling has to await.
    std::exception_ptr error;
    try {
        QList<ChatTurnMessage> uploaded = co_await uploadInlineImages(messages);
        if (!self)
            co_return;
        co_await streamTurn(std::move(uploaded), day, task);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        co_await handleTurnError(error, day, trailingId, task);
        if (!self)
            co_return;
    }
    // Reached after success, failure and cancellation alike, so the turn's closing work has this
    // one place. It comes after the error handling, which may still need the turn's state.
    exitTurn(trailingId, task);
}

// Replaces the data URL of each inline image by the key the upload returns, and copies everything
// else unchanged. Message ids, roles and the order of parts are kept. A failed upload does not
// fail the turn.
QCoro::Task<QList<ChatTurnMessage>>
ChatStreamingStore::uploadInlineImages(QList<ChatTurnMessage> messages) {
    QPointer<ChatStreamingStore> self(this);
    // Copied into the coroutine because members cannot be read once the store is gone, whereas the
    // services are required to outlive it.
    APIClient* api = m_api;
    QList<ChatTurnMessage> result;
    for (const ChatTurnMessage& message : messages) {
        ChatTurnMessage uploaded{message.id, message.role, {}};
        for (const JSONValue& part : message.parts) {
            const std::optional<QByteArray> bytes = inlineImageBytes(part);
            // With the store gone no further upload is started; the remaining parts are just
            // copied through, and the caller ends at its own check.
            if (!bytes || !self) {
                uploaded.parts.append(part);
                continue;
            }
            std::optional<QString> key;
            try {
                key = co_await api->uploadImage(*bytes, QStringLiteral("photo.jpg"));
            } catch (...) {
                // The image then travels inline.
            }
            if (!key) {
                uploaded.parts.append(part);
                continue;
            }
            // The part is edited as a map so that its other fields, such as the media type,
            // survive and only the address changes.
            QMap<QString, JSONValue> object = part.toObject();
            object.insert(QStringLiteral("url"), JSONValue::fromString(*key));
            uploaded.parts.append(JSONValue::fromObject(object));
        }
        result.append(uploaded);
    }
    co_return result;
}

// Flattens a missing thread into an empty history: the first message of a day has no thread yet,
// and the turn then sends just its own messages.
QCoro::Task<QList<HistoryMessage>> ChatStreamingStore::fetchTurnHistory(QString day) {
    QPointer<ChatStreamingStore> self(this);
    const std::optional<QList<HistoryMessage>> history = co_await fetchDayHistory(day);
    co_return history.value_or(QList<HistoryMessage>());
}

// Two requests in sequence: find the day's thread, then load its messages. Nothing means the day
// has no thread, while an empty list means a thread without messages; hydration and recovery rely
// on telling them apart from an error, which is thrown.
QCoro::Task<std::optional<QList<HistoryMessage>>> ChatStreamingStore::fetchDayHistory(QString day) {
    QPointer<ChatStreamingStore> self(this);
    APIClient* api = m_api;
    const std::optional<HistoryThread> thread = co_await HistoryThreadLookup::find(api, day);
    if (!thread)
        co_return std::nullopt;
    // The thread id is recorded only if the store still exists. The second request needs no
    // member, so it can go ahead either way.
    if (self) {
        m_threadIdByDate.insert(day, thread->id);
        emit threadIdByDateChanged();
    }
    const HistoryMessageList list = co_await api->request(Endpoints::threadMessages(thread->id));
    co_return list.messages;
}

// Prepares messages for the wire: those without parts are left out, such as an empty assistant
// message, and provider metadata is stripped from the parts of the rest. The input is not
// modified.
QList<ChatTurnMessage>
ChatStreamingStore::sanitizeWireHistory(const QList<ChatTurnMessage>& messages) {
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

// Sends the day's history plus the new messages and applies the events that come back until the
// stream ends. It reports cancellation and failure by throwing; startTurn catches both.
QCoro::Task<> ChatStreamingStore::streamTurn(QList<ChatTurnMessage> messages, QString day,
                                             Task task) {
    QPointer<ChatStreamingStore> self(this);
    // Catches a stop made before the deferred start or during the image uploads, before any
    // history request goes out.
    if (task->cancelled)
        throw TaskCancelled();
    const QList<HistoryMessage> history = co_await fetchTurnHistory(day);
    if (!self || task->cancelled)
        throw TaskCancelled();
    QList<ChatTurnMessage> wire;
    QSet<QString> ids;
    for (const HistoryMessage& message : history) {
        wire.append(ChatTurnMessage{message.id, message.role, message.rawParts});
        ids.insert(message.id);
    }
    // New messages follow the history, and an id already present is skipped. With history u1, a1,
    // u2 and new messages u2, u3 the result is u1, a1, u2, u3. This lets a resumed turn offer a
    // message the backend may have stored already.
    for (const ChatTurnMessage& message : messages) {
        if (ids.contains(message.id))
            continue;
        wire.append(message);
        ids.insert(message.id);
    }
    std::unique_ptr<ChatEventStream> stream = m_client->eventStream(sanitizeWireHistory(wire), day);
    task->stream = stream.get();
    // The handle must not point at the stream once it is gone.
    struct Detach {
        // Declared after the stream and therefore destroyed before it, on return and on exception
        // alike. The handle is shared with the store, so it can outlive this coroutine.
        Task task;
        ~Detach() { task->stream = nullptr; }
    } detach{task};
    while (true) {
        std::optional<UIStreamEvent> event = co_await stream->next();
        if (!event)
            co_return;
        // Checked after each wait and before applying, so an event that arrives after a stop never
        // reaches the day.
        if (!self || task->cancelled)
            throw TaskCancelled();
        applyEvent(*event, day, task);
    }
}

// --- Failures of a turn --------------------------------------------------------

QCoro::Task<> ChatStreamingStore::handleTurnError(std::exception_ptr error, QString day,
                                                  QString trailingId, Task task) {
    QPointer<ChatStreamingStore> self(this);
    // The catch clauses below only choose one of these; the work is done in the switch afterwards,
    // where awaiting is allowed. Every choice other than none also fills in the error, which is
    // why the switch can dereference it.
    enum class Action {
        none,
        recover,
        giveUp,
        signOut
    };
    Action action = Action::none;
    std::optional<ChatStreamError> stored;
    try {
        // Rethrowing sorts the error by type. Cancellation must be caught ahead of std::exception,
        // its base class, or a stopped turn would show an error.
        std::rethrow_exception(error);
    } catch (const TaskCancelled&) {
    } catch (const ChatStreamError& streamError) {
        if (streamError.kind() != ChatStreamError::Case::canceled) {
            qCCritical(lcChatHistory, "stream error: %s",
                       qUtf8Printable(streamError.description()));
            // After a lost connection the backend may have finished the answer anyway, so recovery
            // is tried first. Other kinds of stream error are shown directly.
            action = streamError.kind() == ChatStreamError::Case::transport ? Action::recover
                                                                            : Action::giveUp;
            stored = streamError;
        }
    } catch (const APIError& apiError) {
        switch (apiError.kind()) {
        case APIError::Case::server:
            qCCritical(lcChatHistory, "history reload server %lld: %s",
                       static_cast<long long>(apiError.status()),
                       qUtf8Printable(apiError.body().value_or(QStringLiteral("<empty>"))));
            action = Action::giveUp;
            stored = ChatStreamError::server(apiError.status(), apiError.body());
            break;
        case APIError::Case::decoding:
            qCCritical(lcChatHistory, "history reload decoding: %s",
                       qUtf8Printable(apiError.underlying()));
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
        // Stored with the transport kind but without a recovery attempt, so the kind of a stored
        // error does not tell whether recovery was tried.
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
        qCCritical(lcChatHistory, "stream error (unknown): %s", "unknown error");
        action = Action::giveUp;
        stored = ChatStreamError::transport(QStringLiteral("unknown error"));
    }
    // The batch stash belongs to the running turn; a turn that a newer one
    // has replaced leaves it alone.
    const bool owner = ownsTurnState(task);
    switch (action) {
    case Action::none:
        break;
    case Action::giveUp:
        if (owner)
            restoreInFlightBatch();
        setStreamError(day, *stored);
        break;
    case Action::recover: {
        // Looks for the finished answer in the backend's history. On success the day's messages
        // are already replaced and its error removed, so only the stash is left to clear.
        const bool recovered = co_await reconcileAfterInterruption(trailingId, day);
        if (!self)
            co_return;
        if (recovered) {
            // Ownership is asked again, not taken from the value above: a stop or a new turn may
            // have come in during the await.
            if (ownsTurnState(task))
                setInFlightBatchStash(std::nullopt);
        } else {
            // Recovery also fails when another day is shown by now. The rows then go back to wait
            // with their own day, and the error is stored under that day.
            if (ownsTurnState(task))
                restoreInFlightBatch();
            setStreamError(day, *stored);
        }
        break;
    }
    case Action::signOut:
        // Signing out discards unsent messages rather than restoring them: the stash, the visible
        // queue and the queues kept for other days. All of it is cleared before the handler is
        // awaited.
        if (owner)
            setInFlightBatchStash(std::nullopt);
        setPendingQueue({});
        m_keptQueues.clear();
        setQueuePausedAfterStop(false);
        setStreamError(day, *stored);
        if (m_signOutHandler) {
            // Copied into the coroutine so that the callable stays alive through the await, even
            // if the store's own handler is replaced or destroyed meanwhile.
            const SignOutHandler handler = m_signOutHandler;
            co_await handler();
        }
        break;
    }
}

// --- The user's controls ----------------------------------------------------------

void ChatStreamingStore::cancelTasks() {
    // Dropping the store's reference does not free the handle while a coroutine holds its copy, so
    // the running work can still see that it was cancelled. The flags are reset here at once,
    // without waiting for that work to unwind.
    if (m_currentTask)
        m_currentTask->cancel();
    setCurrentTask(nullptr);
    setInFlight(false);
    setStreamingTurnId(std::nullopt);
    if (m_hydrationTask)
        m_hydrationTask->cancel();
    setHydrationTask(nullptr);
    setIsHydrating(false);
}

void ChatStreamingStore::stop() {
    cancelTasks();
    // The batch goes back before the pause is decided. With an empty queue and a stashed batch of
    // two rows, the queue holds two afterwards and is paused; in the other order it would be left
    // unpaused.
    restoreInFlightBatch();
    setQueuePausedAfterStop(!m_pendingQueue.isEmpty());
}

void ChatStreamingStore::undoLastSend() {
    cancelTasks();
    // Dropped and not restored, unlike in stop(): an undone batch must not come back as queued
    // rows.
    setInFlightBatchStash(std::nullopt);
    const QString day = m_currentDate;
    QList<UIMessage> messages = currentMessages();
    // The placeholder of an answer that never began comes off first, so that the user message
    // beneath it becomes the last one. From user A, assistant B, user C and an empty assistant
    // message, A and B remain.
    if (!messages.isEmpty() && messages.last().role == UIMessage::Role::assistant &&
        messages.last().parts.isEmpty())
        messages.removeLast();
    if (!messages.isEmpty() && messages.last().role == UIMessage::Role::user)
        messages.removeLast();
    setDayMessages(day, messages);
    removeStreamError(day);
    setLastUserText(std::nullopt);
    setLastTurnCompletedTools({});
    persistDay(day);
}

void ChatStreamingStore::retryLastTurn() {
    // A running turn is not interrupted: recovering it now would mark it
    // finished while its stream still writes into the day.
    if (m_inFlight)
        return;
    if (!m_streamErrorByDate.contains(m_currentDate))
        return;
    // Walks from the newest message back and recovers the latest user message; a day without one
    // is left as it is.
    const QList<UIMessage> messages = currentMessages();
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->role == UIMessage::Role::user) {
            retryLastTurnTask(it->id, m_currentDate);
            return;
        }
    }
}

// When recovery fails nothing changes here, so the day keeps its error and the user can try again.
QCoro::Task<> ChatStreamingStore::retryLastTurnTask(QString messageId, QString day) {
    QPointer<ChatStreamingStore> self(this);
    const bool recovered = co_await reconcileAfterInterruption(messageId, day);
    if (self && recovered)
        setInFlight(false);
}

// --- Queue ------------------------------------------------------------------------

void ChatStreamingStore::startBatchTurn(const QList<PendingMessage>& rows) {
    // Several rows become one turn: each row is appended as its own user message, but all of them
    // go out in a single request and share one answer.
    if (rows.isEmpty())
        return;
    const QString day = m_currentDate;
    QSet<QString> ids;
    QList<ChatTurnMessage> wire;
    for (const PendingMessage& row : rows) {
        appendMessage(row.userMessage, day);
        ids.insert(row.userMessage.id);
        wire.append(row.wireMessage);
    }
    setLastUserText(rows.constLast().text);
    removeStreamError(day);
    setQueuePausedAfterStop(false);
    setInFlight(true);
    // Remembers the rows, the ids of the messages appended for them and the day, which is all that
    // restoreInFlightBatch needs to undo the appending and queue the rows again.
    setInFlightBatchStash(InFlightBatchStash{rows, ids, day});
    persistDay(day);
    const Task task = std::make_shared<TaskHandle>();
    setCurrentTask(task);
    launchTurn(wire, day, task);
}

void ChatStreamingStore::sendQueuedRow(int index) {
    if (m_inFlight || m_isHydrating || index < 0 || index >= m_pendingQueue.size())
        return;
    // Sends the chosen row together with every row before it, so the order of writing is kept.
    // Index 1 in a queue of three sends rows 0 and 1 as one batch and leaves row 2 queued.
    const QList<PendingMessage> rows = m_pendingQueue.mid(0, index + 1);
    m_pendingQueue.remove(0, index + 1);
    emit pendingQueueChanged();
    startBatchTurn(rows);
}

void ChatStreamingStore::removeQueuedRow(const QUuid& id) {
    m_pendingQueue.removeIf([&](const PendingMessage& row) { return row.id == id; });
    emit pendingQueueChanged();
    // An empty queue is never left paused, otherwise messages queued later would not be sent
    // automatically.
    if (m_pendingQueue.isEmpty())
        setQueuePausedAfterStop(false);
}

// Sends everything held in the queue with the new message as its last row, in a single batch.
void ChatStreamingStore::sendWithPausedQueue(const QString& text, const QList<QImage>& images) {
    const QString message = trimmed(text);
    if (message.isEmpty() && images.isEmpty())
        return;
    // Tested before the staged reply and the queue are taken, so a call made while the store is
    // busy loses neither.
    if (m_inFlight || m_isHydrating)
        return;
    const std::optional<ReplyToData> reply = m_stagedReply;
    setStagedReply(std::nullopt);
    QList<PendingMessage> rows = m_pendingQueue;
    if (std::optional<PendingMessage> pending = makePendingMessage(message, images, reply))
        rows.append(*pending);
    setPendingQueue({});
    startBatchTurn(rows);
}

// Turns a batch that did not complete back into queued rows. Without a stash it does nothing, so a
// plain send is unaffected, and a second call has no effect because the first one clears the
// stash.
void ChatStreamingStore::restoreInFlightBatch() {
    if (!m_inFlightBatchStash)
        return;
    // A copy, because the next line empties the optional it was read from.
    const InFlightBatchStash stash = *m_inFlightBatchStash;
    setInFlightBatchStash(std::nullopt);
    auto found = m_messagesByDate.find(stash.date);
    if (found != m_messagesByDate.end()) {
        // The batch's user messages leave the day, since sending the rows again appends them anew
        // and they would otherwise appear twice.
        found->removeIf(
            [&](const UIMessage& message) { return stash.appendedUserIDs.contains(message.id); });
        emit messagesByDateChanged();
    }
    if (stash.date == m_currentDate) {
        // Placed ahead of rows queued during the turn, because they were written earlier: a batch
        // of A and B and a queue holding C give A, B, C.
        m_pendingQueue = stash.rows + m_pendingQueue;
        emit pendingQueueChanged();
    } else {
        // The batch's day is not shown: its rows wait with that day.
        KeptQueue& kept = m_keptQueues[stash.date];
        kept.rows = stash.rows + kept.rows;
        kept.paused = true;
    }
    persistDay(stash.date);
}

// Sends the waiting rows as the next batch, unless the user's stop has paused the queue.
void ChatStreamingStore::scheduleQueueDrain() {
    if (m_pendingQueue.isEmpty() || m_queuePausedAfterStop)
        return;
    const QList<PendingMessage> rows = m_pendingQueue;
    setPendingQueue({});
    // One turn of the event loop first, so that the finished turn's remaining
    // work runs before the next batch starts.
    QTimer::singleShot(0, this, [this, rows] {
        if (!m_inFlight && !m_isHydrating) {
            qCInfo(lcChatHistory, "[bg-drain] auto-flush continuing; rows=%lld appState=%d",
                   static_cast<long long>(rows.size()), static_cast<int>(m_appState->state()));
            startBatchTurn(rows);
        } else {
            // A turn or a hydration began in the meantime. The rows return to the front, before
            // anything queued since, and wait for a later drain.
            m_pendingQueue = rows + m_pendingQueue;
            emit pendingQueueChanged();
        }
    });
}

// Removes the placeholder of an answer that received no content, so that a retry does not leave an
// empty assistant message between the user's message and the new answer.
void ChatStreamingStore::dropTrailingEmptyAssistantMessage() {
    auto found = m_messagesByDate.find(m_currentDate);
    if (found == m_messagesByDate.end() || found->isEmpty())
        return;
    if (found->last().role == UIMessage::Role::assistant && found->last().parts.isEmpty()) {
        found->removeLast();
        emit messagesByDateChanged();
    }
}

std::optional<ChatTurnMessage>
ChatStreamingStore::rebuildWireMessage(const UIMessage& message) const {
    static const QRegularExpression imageName(QStringLiteral("^[0-9a-f]{64}\\.jpg$"));
    QStringList texts;
    QList<ChatTurnMessage::File> files;
    std::optional<ReplyToData> reply;
    // Resolved to its real path so that it can be compared with a file's real parent folder. It is
    // empty when the folder does not exist, and then no local file is read.
    const QString folder = QDir(m_images->directory()).canonicalPath();
    for (const UIMessage::Part& part : message.parts) {
        if (const UIMessage::TextPart* text = part.asText()) {
            texts.append(text->text);
        } else if (const UIMessage::FilePart* file = part.asFile()) {
            if (file->url.startsWith(QStringLiteral("data:"))) {
                files.append({file->mediaType, file->url, file->filename});
                continue;
            }
            // Only the app's own sent images are read again: a file of the
            // image folder named by its digest. Any other address (it may
            // come from the backend's history) is never read or fetched.
            const QUrl url(file->url, QUrl::StrictMode);
            if (!url.isValid() || !url.isLocalFile() || folder.isEmpty())
                continue;
            // Both the name and the resolved parent folder must match. A digest-named file
            // addressed as images/../other passes the name test, but its parent resolves to other,
            // so it is skipped.
            const QFileInfo info(url.toLocalFile());
            if (!imageName.match(info.fileName()).hasMatch() ||
                QFileInfo(info.absolutePath()).canonicalFilePath() != folder)
                continue;
            QFile source(info.absoluteFilePath());
            // An image that can no longer be opened is left out; the message is still rebuilt from
            // its remaining parts.
            if (!source.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = source.readAll();
            files.append(
                {file->mediaType,
                 QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64()),
                 file->filename});
        } else if (const ReplyToData* replyTo = part.asReplyTo()) {
            if (!reply)
                reply = *replyTo;
        }
    }
    // The original message id is kept, so recovery and the duplicate check in streamTurn recognise
    // the message. Text parts are joined by line breaks, and the first reply found is the one
    // used.
    return ChatStreamClient::userParts(message.id, texts.join(QLatin1Char('\n')), files, reply);
}

void ChatStreamingStore::resumeAfterError() {
    if (m_inFlight)
        return;
    // Queued rows take precedence over the failed message. A failed batch has been put back into
    // the queue, so sending the queue is what retries it.
    if (!m_pendingQueue.isEmpty()) {
        dropTrailingEmptyAssistantMessage();
        const QList<PendingMessage> rows = m_pendingQueue;
        setPendingQueue({});
        startBatchTurn(rows);
        return;
    }
    if (!m_lastUserText)
        return;
    dropTrailingEmptyAssistantMessage();
    const QList<UIMessage> messages = currentMessages();
    auto last = std::find_if(messages.crbegin(), messages.crend(), [](const UIMessage& message) {
        return message.role == UIMessage::Role::user;
    });
    if (last == messages.crend())
        return;
    const QString day = m_currentDate;
    removeStreamError(day);
    // Set before the deferred start, so that a second tap on retry or a send in between does not
    // start a competing turn.
    setInFlight(true);
    const std::optional<ChatTurnMessage> wire = rebuildWireMessage(*last);
    const Task task = std::make_shared<TaskHandle>();
    setCurrentTask(task);
    QTimer::singleShot(0, this, [this, wire, day, task] { resumeTask(*wire, day, task); });
}

// Asks the backend for a finished answer before sending anything, so a message that was answered
// despite the error is not answered twice. Only when there is none does it run a normal turn.
QCoro::Task<> ChatStreamingStore::resumeTask(ChatTurnMessage wire, QString day, Task task) {
    QPointer<ChatStreamingStore> self(this);
    const bool recovered = co_await reconcileAfterInterruption(wire.id, day);
    if (!self)
        co_return;
    if (recovered) {
        // The recovered path never enters startTurn, so the closing work there does not run and
        // the flag has to be cleared here.
        setInFlight(false);
        co_return;
    }
    QList<ChatTurnMessage> messages{wire};
    co_await startTurn(std::move(messages), day, task);
}

// --- Hydration -----------------------------------------------------------------------

void ChatStreamingStore::hydrateCurrentDate() {
    const QString day = m_currentDate;
    // Each day is loaded once until it is taken out of the hydrated set. A running turn also
    // blocks loading, since the reply would replace messages the stream is still writing.
    if (m_hydratedDates.contains(day) || m_isHydrating || m_inFlight)
        return;
    // Cached messages bridge the wait for the network. An empty cache leaves the day as it is
    // instead of clearing it.
    const QList<UIMessage> cached = m_cache->messages(day);
    if (!cached.isEmpty())
        setDayMessages(day, cached);
    m_hydrationErrorByDate.remove(day);
    emit hydrationErrorByDateChanged();
    setIsHydrating(true);
    const Task task = std::make_shared<TaskHandle>();
    setHydrationTask(task);
    QTimer::singleShot(0, this, [this, day, task] { hydrate(day, task); });
}

// Loads a day's history and replaces its messages, ending in one of three ways: an error, no
// thread, or a converted list. While the store exists, each way clears the hydrating flag, without
// which sends would keep going to the queue.
QCoro::Task<> ChatStreamingStore::hydrate(QString day, Task task) {
    QPointer<ChatStreamingStore> self(this);
    std::exception_ptr error;
    std::optional<QList<HistoryMessage>> history;
    try {
        history = co_await fetchDayHistory(day);
        if (task->cancelled)
            throw TaskCancelled();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        std::optional<ChatStreamError> stored;
        bool signOut = false;
        try {
            std::rethrow_exception(error);
        } catch (const TaskCancelled&) {
        } catch (const APIError& apiError) {
            if (apiError.kind() == APIError::Case::server) {
                qCCritical(lcChatHistory, "hydration server %lld: %s",
                           static_cast<long long>(apiError.status()),
                           qUtf8Printable(apiError.body().value_or(QStringLiteral("<empty>"))));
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
        }
        // Empty after a cancellation, which is not shown as an error. A failed day is not marked
        // as hydrated either, so the next hydrateCurrentDate() for it tries again.
        if (stored) {
            m_hydrationErrorByDate.insert(day, *stored);
            emit hydrationErrorByDateChanged();
        }
        if (signOut && m_signOutHandler) {
            const SignOutHandler handler = m_signOutHandler;
            co_await handler();
            if (!self)
                co_return;
        }
        setIsHydrating(false);
        co_return;
    }
    // No thread is a valid result and not a failure: the day counts as hydrated and, if still
    // shown, is emptied.
    if (!history) {
        qCInfo(lcChatHistory, "no thread for %s; hydration empty", qUtf8Printable(day));
        m_hydratedDates.insert(day);
        emit hydratedDatesChanged();
        if (m_currentDate == day) {
            setDayMessages(day, {});
            markDaySeen(day);
        }
        setIsHydrating(false);
        co_return;
    }
    QList<UIMessage> converted;
    for (const HistoryMessage& message : *history)
        converted.append(message.toUIMessage());
    // The user may have moved on during the request. The shown messages are replaced only if the
    // day is still current, while the local cache below is updated in both cases.
    if (m_currentDate == day) {
        setDayMessages(day, converted);
        markDaySeen(day);
        applyRecordedCardActions(*history);
    }
    m_hydratedDates.insert(day);
    emit hydratedDatesChanged();
    m_cache->replaceMessages(converted, day);
    qCInfo(lcChatHistory, "hydrated %lld messages for %s", static_cast<long long>(converted.size()),
           qUtf8Printable(day));
    setIsHydrating(false);
}

// Succeeds only if the history contains the message and an assistant message somewhere after it.
// Every other outcome, including a failed request, returns false before the day is changed, so
// callers can fall back to an error or a new turn.
QCoro::Task<bool> ChatStreamingStore::reconcileAfterInterruption(QString userMessageId,
                                                                 QString day) {
    QPointer<ChatStreamingStore> self(this);
    std::optional<QList<HistoryMessage>> history;
    try {
        history = co_await fetchDayHistory(day);
    } catch (const std::exception& error) {
        qCCritical(lcChatHistory, "reconcile error: %s", qUtf8Printable(describe(error)));
        co_return false;
    }
    if (!self || !history || history->isEmpty())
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
    // With history u1, a1, u2, asking for u1 finds a1 and succeeds; asking for u2 finds nothing
    // after it and fails, although the day does contain an answer.
    for (qsizetype i = userIndex + 1; i < history->size() && !answered; ++i)
        answered = history->at(i).role == assistantRole;
    if (!answered || m_currentDate != day)
        co_return false;
    // Taken before the day is replaced. Afterwards the old state is gone, and the comparison below
    // would find no new completions.
    const QSet<QString> previous = completedToolCallIds(m_messagesByDate.value(day));
    QList<UIMessage> converted;
    for (const HistoryMessage& message : *history)
        converted.append(message.toUIMessage());
    setDayMessages(day, converted);
    applyRecordedCardActions(*history);
    removeStreamError(day);
    m_hydratedDates.insert(day);
    emit hydratedDatesChanged();
    m_cache->replaceMessages(converted, day);
    qCInfo(lcChatHistory, "reconciled %lld messages for %s after interruption",
           static_cast<long long>(converted.size()), qUtf8Printable(day));
    const QSet<QString> names = newlyCompletedToolNames(converted, previous);
    if (!names.isEmpty() && m_onAssistantToolsReconciled)
        m_onAssistantToolsReconciled(names, day);
    co_return true;
}

// Collects call ids and not tool names, because the same tool can run several times in a day and
// each call has to be told apart.
QSet<QString> ChatStreamingStore::completedToolCallIds(const QList<UIMessage>& messages) {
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

// If call c1 was complete before and c1 and c2 are complete now, only the name of c2's tool is
// returned. Two new calls of the same tool give its name once.
QSet<QString> ChatStreamingStore::newlyCompletedToolNames(const QList<UIMessage>& messages,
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

void ChatStreamingStore::seedAssistantMessage(const QString& text) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString partId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Replaces whatever the shown day holds with this single message; it does not append.
    setDayMessages(
        m_currentDate,
        {UIMessage{id, UIMessage::Role::assistant, {UIMessage::Part::text(partId, text)}}});
    // Marking the day as hydrated makes hydrateCurrentDate() return early, so the backend's
    // history does not overwrite the seeded message.
    m_hydratedDates.insert(m_currentDate);
    emit hydratedDatesChanged();
}

void ChatStreamingStore::retryHydration() {
    if (m_isHydrating || m_inFlight)
        return;
    // Needed because hydrateCurrentDate() skips a day that is in this set. The busy check above
    // comes first, so a refused retry leaves the day's mark and its error untouched.
    m_hydratedDates.remove(m_currentDate);
    emit hydratedDatesChanged();
    m_hydrationErrorByDate.remove(m_currentDate);
    emit hydrationErrorByDateChanged();
    hydrateCurrentDate();
}
