/*
 * Joins the parts of the chat into one store: it builds them in the order of their dependencies,
 * connects their signals and forwards most calls to the part concerned. The session holds the day
 * and the in-flight flag, and the transcript holds the messages, which the other parts share by
 * pointer. A new message becomes a turn only when no turn and no hydration runs; otherwise it
 * waits in the queue. Starting a turn follows one pattern: put the message into the transcript,
 * clear the day's error, raise the in-flight flag, persist the day and launch. Stopping, undoing
 * and resuming work back from that same state.
 */
#include "chat/ChatStreamingStore.h"

#include "chat/ChatHistoryLog.h"
#include "chat/ChatImageFolder.h"
#include "chat/ChatLocalCache.h"
#include "chat/ChatStreamClient.h"
#include "day/DayKey.h"
#include "platform/AppStateProvider.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

// The failed sends receive the transcript's pointer in the initialiser list, and initialisers run
// in the order the members are declared, so the transcript has to be declared before them.
ChatStreamingStore::ChatStreamingStore(const Services& services, QObject* parent)
    : QObject(parent)
    , m_cache(services.cache)
    , m_images(services.images)
    , m_appState(services.appState)
    , m_clock(services.clock)
    , m_session(std::make_unique<ChatSession>(DayKey::fromInstant(services.clock->now())))
    , m_transcript(std::make_unique<ChatTranscript>(services.cache))
    , m_failedSends(
          std::make_unique<ChatFailedSends>(services.cache, m_transcript.get(), services.clock)) {
    // The second callback starts a turn through m_turns, which is built last, so the queue must
    // not drain before the constructor is through.
    m_queue = std::make_unique<ChatPendingQueue>(
        m_transcript.get(), [this] { return !inFlight() && !isHydrating(); },
        [this](const QList<PendingMessage>& rows) {
            qCInfo(lcChatHistory, "[bg-drain] auto-flush continuing; rows=%lld appState=%d",
                   static_cast<long long>(rows.size()), static_cast<int>(m_appState->state()));
            startBatchTurn(rows);
        });
    // Built before the cards and the turn runner, because both take a pointer to it.
    m_hydrator = std::make_unique<ChatHydrator>(*m_session, services.api, services.cache,
                                                m_transcript.get(), *m_failedSends);
    m_cards = std::make_unique<ChatCardActions>(
        ChatCardActions::Services{services.api, services.cache, services.mutations,
                                  services.notifications, services.clock},
        ChatCardActions::Parts{m_session.get(), m_transcript.get(), m_hydrator.get()});
    m_turns = std::make_unique<ChatTurnRunner>(
        ChatTurnRunner::Services{services.client, services.api, services.cache,
                                 services.backgroundTasks, services.appState,
                                 services.notifications, services.clock},
        ChatTurnRunner::Parts{m_session.get(), m_transcript.get(), m_hydrator.get(), m_queue.get(),
                              m_failedSends.get()});
    // Connects the parts by their raw pointers, so it has to wait until each of them exists.
    connectCollaborators();
}

ChatStreamingStore::~ChatStreamingStore() {
    // The turn runner and the card actions hold pointers to the hydrator, so both are destroyed
    // before it.
    m_turns.reset();
    m_cards.reset();
    m_hydrator.reset();
}

void ChatStreamingStore::connectCollaborators() {
    ChatHydrator* hydrator = m_hydrator.get();
    // The parts' hand-offs to each other.
    connect(m_session.get(), &ChatSession::toolCompletedFor, this,
            &ChatStreamingStore::onAssistantToolCompleted);
    connect(m_session.get(), &ChatSession::toolsReconciledFor, this,
            &ChatStreamingStore::onAssistantToolsReconciled);
    connect(hydrator, &ChatHydrator::historyApplied, m_cards.get(),
            &ChatCardActions::applyRecordedCardActions);
    connect(hydrator, &ChatHydrator::interruptionRecovered, m_turns.get(),
            &ChatTurnRunner::removeStreamError);
    // A card's text takes the same way as typed text: it is trimmed, takes the staged reply with
    // it and is queued while a turn or a hydration runs.
    connect(m_cards.get(), &ChatCardActions::chatFallbackRequested, this,
            [this](const QString& text) { send(text, {}); });
}

// --- Setters ---------------------------------------------------------------

void ChatStreamingStore::setInFlight(bool value) {
    m_session->setInFlight(value);
}
void ChatStreamingStore::setIsHydrating(bool value) {
    m_hydrator->setIsHydrating(value);
}
void ChatStreamingStore::setCurrentDate(const QString& day) {
    m_session->setCurrentDate(day);
}
void ChatStreamingStore::setStagedReply(const std::optional<ReplyToData>& reply) {
    // Equal values do not notify, so a send without a staged reply, which clears the stage all the
    // same, emits nothing.
    if (m_stagedReply == reply)
        return;
    m_stagedReply = reply;
    emit stagedReplyChanged();
}
void ChatStreamingStore::setLastUserText(const std::optional<QString>& text) {
    // resumeAfterError() reads this. With no value it has only the queue and the failed sends to
    // go by; an empty string, left by a message of images alone, still counts as a value.
    m_lastUserText = text;
}
void ChatStreamingStore::setLastTurnCompletedTools(const QSet<QString>& tools) {
    m_turns->setLastTurnCompletedTools(tools);
}
void ChatStreamingStore::setStreamErrorByDate(const QHash<QString, ChatStreamError>& errors) {
    m_turns->setStreamErrorByDate(errors);
}
void ChatStreamingStore::setHydrationErrorByDate(const QHash<QString, ChatStreamError>& errors) {
    m_hydrator->setErrorByDate(errors);
}

// Callbacks have no equality: assigning always notifies.
void ChatStreamingStore::setSignOutHandler(SignOutHandler handler) {
    m_session->setSignOutHandler(std::move(handler));
}
void ChatStreamingStore::setOnAssistantToolStarted(ToolStartedHandler handler) {
    m_session->setOnToolStarted(std::move(handler));
}

std::optional<bool> ChatStreamingStore::foodVisibility(const QString& foodId) const {
    return m_cache ? m_cache->foodVisibility(foodId) : std::nullopt;
}

void ChatStreamingStore::setDeltaFlushScheduler(DeltaFlushScheduler scheduler) {
    m_turns->deltas().setScheduler(std::move(scheduler));
}

// --- Days ------------------------------------------------------------------

void ChatStreamingStore::selectDate(const QString& day) {
    // Choosing the day already on display neither reloads its messages nor hydrates it again.
    if (day == currentDate())
        return;
    // This has to come before the day changes: currentDate() still names the day being left, and
    // afterwards both arguments would be the same.
    m_queue->switchDay(currentDate(), day);
    setCurrentDate(day);
    // The cached copy replaces what the transcript held. The flag tells restored() whether a turn
    // is still writing into this day, as when a turn begins on one day, the user looks at another
    // and comes back before the stream is over.
    m_transcript->replaceDay(
        day, ChatTranscript::restored(m_cache->messages(day), m_session->isStreamingInto(day)));
    markDaySeen(day);
    m_hydrator->forgetDay(day);
    hydrateCurrentDate();
}

QList<UIMessage> ChatStreamingStore::currentMessages() const {
    // The caller gets a list of its own: changing it leaves the transcript as it is until the list
    // is handed to replaceDay(), as undoLastSend() does.
    return m_transcript->day(currentDate());
}

bool ChatStreamingStore::hasUnseenMessages(const QString& day) const {
    return m_transcript->hasUnseen(day);
}

void ChatStreamingStore::markDaySeen(const QString& day) {
    m_transcript->markSeen(day);
}

void ChatStreamingStore::appendMessage(const UIMessage& message, const QString& day) {
    m_transcript->append(day, message);
}

void ChatStreamingStore::clearPendingOffDayCompletion() {
    m_turns->setPendingOffDayCompletion(std::nullopt);
}

// --- Sending -------------------------------------------------------------------

void ChatStreamingStore::send(const QString& text, const QList<QImage>& images) {
    const QString message = text.trimmed();
    if (message.isEmpty() && images.isEmpty())
        return;
    // Only one turn runs at a time, and none starts while the history is loading, so the message
    // waits in the queue instead.
    if (isHydrating() || inFlight()) {
        enqueue(message, images);
        return;
    }
    // The reply leaves the stage before the message is made; this copy lets the failure branch
    // below put it back.
    const std::optional<ReplyToData> reply = m_stagedReply;
    setStagedReply(std::nullopt);
    const std::optional<PendingMessage> pending =
        PendingMessage::make(message, images, reply, *m_images, m_clock->now());
    // The day is taken once, so the message, a possible error and the turn stay together even if
    // the day on display changes meanwhile.
    const QString day = currentDate();
    if (!pending) {
        // Only images, and none of them could be prepared: nothing is sent.
        // The reply stays staged, and the day's error says why; its retry
        // has nothing of this send to send again.
        setStagedReply(reply);
        setLastUserText(std::nullopt);
        m_turns->setStreamError(
            day, ChatStreamError::transport(tr("The images could not be prepared for sending.")));
        return;
    }
    appendMessage(pending->userMessage, day);
    setLastUserText(message);
    m_turns->removeStreamError(day);
    // Raised before the launch, so that a send() made from here on goes to the queue and does not
    // start a second turn.
    setInFlight(true);
    // Follows the append, or the day would be persisted without the new message.
    m_transcript->persist(day);
    m_turns->launch({pending->wireMessage}, day);
}

void ChatStreamingStore::enqueue(const QString& text, const QList<QImage>& images) {
    // The staged reply belongs to this row from now on, so the next message does not carry it as
    // well.
    const std::optional<ReplyToData> reply = m_stagedReply;
    setStagedReply(std::nullopt);
    if (std::optional<PendingMessage> pending =
            PendingMessage::make(text, images, reply, *m_images, m_clock->now()))
        m_queue->append(*pending);
}

void ChatStreamingStore::applyStreamEvent(const UIStreamEvent& event, const QString& day) {
    m_turns->applyStreamEvent(event, day);
}

void ChatStreamingStore::flushAllPendingDeltas() {
    m_turns->deltas().flush();
}

QList<ChatTurnMessage>
ChatStreamingStore::sanitizeWireHistory(const QList<ChatTurnMessage>& messages) {
    return ChatTurnRunner::sanitizeWireHistory(messages);
}

QString ChatStreamingStore::turnFinishedText(const QSet<QString>& tools) {
    return ChatTurnRunner::turnFinishedText(tools);
}

// --- The user's controls ----------------------------------------------------------

void ChatStreamingStore::cancelTasks() {
    m_turns->cancel();
    // The flag is lowered here at once, without waiting for the cancelled turn to report its end.
    setInFlight(false);
    m_hydrator->cancel();
}

void ChatStreamingStore::stop() {
    cancelTasks();
    // Comes before the pause is decided, so that rows it puts back into the queue are counted.
    // With rows waiting the queue ends up paused, and with none it ends up unpaused.
    m_queue->restoreBatch(currentDate());
    m_queue->setPaused(!m_queue->rows().isEmpty());
}

void ChatStreamingStore::undoLastSend() {
    cancelTasks();
    // stop() gives a running batch back to the queue; here the stash is dropped, because the send
    // is being taken back.
    m_queue->setStash(std::nullopt);
    const QString day = currentDate();
    QList<UIMessage> messages = currentMessages();
    // Works from the end of the day. With a user message followed by an assistant message that has
    // no parts yet, both go. Once the answer has a part it stays, and so does the user message
    // before it, because that is no longer the last one.
    if (!messages.isEmpty() && messages.last().role == UIMessage::Role::assistant &&
        messages.last().parts.isEmpty())
        messages.removeLast();
    if (!messages.isEmpty() && messages.last().role == UIMessage::Role::user)
        messages.removeLast();
    m_transcript->replaceDay(day, messages);
    // The failed sends look at the same transcript, so they are pruned only after the message has
    // left it.
    m_failedSends->prune(day);
    m_turns->removeStreamError(day);
    // With the text gone, resumeAfterError() cannot fall back to an older user message and send
    // that one again.
    setLastUserText(std::nullopt);
    setLastTurnCompletedTools({});
    m_transcript->persist(day);
}

void ChatStreamingStore::retryLastTurn() {
    // A running turn is not interrupted: recovering it now would mark it
    // finished while its stream still writes into the day.
    if (inFlight())
        return;
    // Only a day that carries a stream error has something to retry.
    if (!streamErrorByDate().contains(currentDate()))
        return;
    const QList<UIMessage> messages = currentMessages();
    // Searches from the newest message back. In a day of question, answer, question and half an
    // answer, it is the second question whose id is reconciled.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->role == UIMessage::Role::user) {
            retryLastTurnTask(it->id, currentDate());
            return;
        }
    }
}

// The id and the day are taken by value because the coroutine may go on after its caller has
// returned, when references to the caller's strings would no longer hold.
OwnedTask ChatStreamingStore::retryLastTurnTask(QString messageId, QString day) {
    const bool recovered = co_await m_hydrator->reconcileAfterInterruption(messageId, day);
    if (recovered)
        setInFlight(false);
}

// --- Queue ------------------------------------------------------------------------

void ChatStreamingStore::startBatchTurn(const QList<PendingMessage>& rows) {
    if (rows.isEmpty())
        return;
    const QString day = currentDate();
    QSet<QString> ids;
    QList<ChatTurnMessage> wire;
    // Each row becomes a message of its own in the transcript and on the wire, but they all share
    // one launch: three rows give three user messages and a single turn.
    for (const PendingMessage& row : rows) {
        appendMessage(row.userMessage, day);
        ids.insert(row.userMessage.id);
        wire.append(row.wireMessage);
    }
    // The last row stands for the batch: after the rows "a" and "b" the text kept is "b".
    setLastUserText(rows.constLast().text);
    m_turns->removeStreamError(day);
    m_queue->setPaused(false);
    setInFlight(true);
    // Keeps the rows, their message ids and the day while the turn runs, so that the batch can go
    // back into the queue when stop() calls restoreBatch().
    m_queue->setStash(InFlightBatchStash{rows, ids, day});
    m_transcript->persist(day);
    m_turns->launch(wire, day);
}

void ChatStreamingStore::sendQueuedRow(int index) {
    if (inFlight() || isHydrating() || index < 0 || index >= m_queue->rows().size())
        return;
    // The rows ahead of the chosen one go along, which keeps their order: index 2 sends rows 0, 1
    // and 2 as one batch and leaves the rest waiting.
    startBatchTurn(m_queue->takeFront(index + 1));
}

void ChatStreamingStore::removeQueuedRow(const QUuid& id) {
    m_queue->remove(id);
}

void ChatStreamingStore::sendWithPausedQueue(const QString& text, const QList<QImage>& images) {
    const QString message = text.trimmed();
    if (message.isEmpty() && images.isEmpty())
        return;
    // Checked before the reply is taken, so a call that is turned away leaves the staged reply and
    // the queue untouched.
    if (inFlight() || isHydrating())
        return;
    const std::optional<ReplyToData> reply = m_stagedReply;
    setStagedReply(std::nullopt);
    // Works on a copy, because the queue is emptied below. The waiting rows come first and the new
    // message last, so the batch keeps the order in which they were written.
    QList<PendingMessage> rows = m_queue->rows();
    if (std::optional<PendingMessage> pending =
            PendingMessage::make(message, images, reply, *m_images, m_clock->now()))
        rows.append(*pending);
    // The queue is emptied before the batch starts, so no row is both waiting and on its way.
    m_queue->setRows({});
    startBatchTurn(rows);
}

void ChatStreamingStore::dropTrailingEmptyAssistantMessage() {
    const QList<UIMessage>* messages = m_transcript->find(currentDate());
    if (!messages || messages->isEmpty())
        return;
    // Only an assistant message without parts goes. An answer that broke off after its first part
    // stays in the day.
    if (messages->last().role == UIMessage::Role::assistant && messages->last().parts.isEmpty())
        m_transcript->removeLast(currentDate());
}

std::optional<ChatTurnMessage>
ChatStreamingStore::rebuildWireMessage(const UIMessage& message) const {
    static const QRegularExpression imageName(QStringLiteral("^[0-9a-f]{64}\\.jpg$"));
    QStringList texts;
    QList<ChatTurnMessage::File> files;
    std::optional<ReplyToData> reply;
    // The canonical path is empty when the folder does not exist, and then every file address
    // below is skipped.
    const QString folder = QDir(m_images->directory()).canonicalPath();
    for (const UIMessage::Part& part : message.parts) {
        if (const UIMessage::TextPart* text = part.asText()) {
            texts.append(text->text);
        } else if (const UIMessage::FilePart* file = part.asFile()) {
            // The address already holds the image itself, so it goes out unchanged and nothing is
            // read from disk.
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
            const QFileInfo info(url.toLocalFile());
            // The name must be 64 lower-case hex digits and ".jpg", and the parent directory, with
            // ".." and links resolved, must be the image folder itself. A path that leaves the
            // folder through ".." or names a subfolder is therefore skipped.
            if (!imageName.match(info.fileName()).hasMatch() ||
                QFileInfo(info.absolutePath()).canonicalFilePath() != folder)
                continue;
            QFile source(info.absoluteFilePath());
            // An image that can no longer be opened is left out, and the rest of the message is
            // still rebuilt.
            if (!source.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = source.readAll();
            files.append(
                {file->mediaType,
                 QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64()),
                 file->filename});
        } else if (const ReplyToData* replyTo = part.asReplyTo()) {
            // The wire form has room for one reply, so the first one found is kept.
            if (!reply)
                reply = *replyTo;
        }
    }
    // The message keeps its id, so it is sent again as the same message. Text parts are joined by
    // line breaks, "a" and "b" giving "a\nb", and userParts() puts files, text and reply in its
    // fixed order, whatever order the parts had.
    return ChatStreamClient::userParts(message.id, texts.join(QLatin1Char('\n')), files, reply);
}

void ChatStreamingStore::resumeAfterError() {
    if (inFlight())
        return;
    // Waiting rows come before any message to be repeated. The empty answer of the failed turn is
    // dropped first, or it would stay in the day between the old messages and the new batch.
    if (!m_queue->rows().isEmpty()) {
        dropTrailingEmptyAssistantMessage();
        const QList<PendingMessage> rows = m_queue->rows();
        m_queue->setRows({});
        startBatchTurn(rows);
        return;
    }
    // A message whose turn failed is the one to send again, wherever the
    // server's history put it.
    const QStringList failed = m_failedSends->day(currentDate());
    if (!failed.isEmpty()) {
        // This list is separate from the transcript, so `found` stays valid when the trailing
        // assistant message is dropped below.
        const QList<UIMessage> messages = currentMessages();
        const auto found =
            std::find_if(messages.cbegin(), messages.cend(),
                         [&](const UIMessage& message) { return message.id == failed.last(); });
        // If the failed message is no longer in the day, the search goes on below with the newest
        // user message.
        if (found != messages.cend()) {
            dropTrailingEmptyAssistantMessage();
            const QString day = currentDate();
            m_turns->removeStreamError(day);
            setInFlight(true);
            // userParts() returns a message in every case, so the optional is filled and may be
            // dereferenced.
            const std::optional<ChatTurnMessage> wire = rebuildWireMessage(*found);
            m_turns->launchResume(*wire, day);
            return;
        }
    }
    // send() clears the text when the images could not be prepared, and undoLastSend() when a
    // message is taken back. The newest user message is then an older one, which must not be
    // repeated.
    if (!m_lastUserText)
        return;
    dropTrailingEmptyAssistantMessage();
    const QList<UIMessage> messages = currentMessages();
    auto last = std::find_if(messages.crbegin(), messages.crend(), [](const UIMessage& message) {
        return message.role == UIMessage::Role::user;
    });
    if (last == messages.crend())
        return;
    const QString day = currentDate();
    m_turns->removeStreamError(day);
    setInFlight(true);
    const std::optional<ChatTurnMessage> wire = rebuildWireMessage(*last);
    // The message is already in the transcript, so unlike send() this neither appends nor persists
    // it before the launch.
    m_turns->launchResume(*wire, day);
}

// --- Hydration -----------------------------------------------------------------------

void ChatStreamingStore::hydrateCurrentDate() {
    m_hydrator->hydrateCurrentDate();
}

void ChatStreamingStore::retryHydration() {
    m_hydrator->retry();
}

void ChatStreamingStore::seedAssistantMessage(const QString& text) {
    m_hydrator->seedAssistantMessage(text);
}

QCoro::Task<bool> ChatStreamingStore::reconcileAfterInterruption(QString userMessageId,
                                                                 QString day) {
    // Not a coroutine itself: the caller receives the hydrator's own task and awaits that.
    return m_hydrator->reconcileAfterInterruption(std::move(userMessageId), std::move(day));
}
