/*
 * Connects the chat's message bubbles and tool cards to the chat store, the composer, the day
 * state and the backend. Most card actions are handed straight on to the store's card actions,
 * while the reply, jump, image viewer and amount editor states are handled here, each announced by
 * its own signal. Changes in the turn state, the card records and the highlight are gathered into
 * bubbleInputsChanged, after which a row can ask bubbleInput for a fresh snapshot. Amount edits
 * and removals go to the backend directly and then reload the day.
 */
#include "chat/ChatBubbleActions.h"

#include "chat/ChatComposerModel.h"
#include "chat/ChatScreenHost.h"
#include "chat/ChatStreamingStore.h"
#include "day/DayStateStore.h"
#include "day/MealEntryEndpoints.h"
#include "net/APIClient.h"
#include "net/APIError.h"

#include <algorithm>

ChatBubbleActions::ChatBubbleActions(const Services& services, Overrides overrides,
                                     ChatComposerModel& composer, QObject* parent)
    : QObject(parent)
    , m_chat(services.chat)
    , m_host(services.host)
    , m_dayState(services.dayState)
    , m_api(services.api)
    , m_overrides(std::move(overrides))
    , m_composer(composer)
    , m_highlightTimer(services.scheduler) {
    // These connections feed the one signal that tells the rows to ask again. A new value read by
    // bubbleInput needs its change signal connected here too, or the rows keep showing the old
    // value.
    connect(&m_chat->session(), &ChatSession::inFlightChanged, this,
            &ChatBubbleActions::bubbleInputsChanged);
    for (auto signal :
         {&ChatTurnRunner::streamingTurnIdChanged, &ChatTurnRunner::turnDurationsChanged})
        connect(&m_chat->turns(), signal, this, &ChatBubbleActions::bubbleInputsChanged);
    ChatCardActions* cards = &m_chat->cards();
    for (auto signal :
         {&ChatCardActions::recordsChanged, &ChatCardActions::keptMemoryCallIdsChanged,
          &ChatCardActions::dismissedMemoryCallIdsChanged,
          &ChatCardActions::undoneMemoryCallIdsChanged,
          &ChatCardActions::handledUsdaRecoveryCallIdsChanged})
        connect(cards, signal, this, &ChatBubbleActions::bubbleInputsChanged);
    connect(this, &ChatBubbleActions::highlightChanged, this,
            &ChatBubbleActions::bubbleInputsChanged);
}

int ChatBubbleActions::clampedViewerIndex(int index, int count) {
    // An index past the end is moved to the last image: index 5 of 3 gives 2, index -1 gives 0.
    // With no images the result is 0, which is then not a valid position.
    if (index < 0 || count <= 0)
        return 0;
    return std::min(index, count - 1);
}

// Takes a snapshot for one row. An anchor belongs to the message if it equals the id or continues
// it with "#part"; the suffix keeps an anchor such as "m10#part1" from lighting up message "m1".
MessageBubbleInput ChatBubbleActions::bubbleInput(const UIMessage& message) const {
    MessageBubbleInput input;
    input.message = message;
    input.isSendDisabled = m_chat->inFlight();
    input.inFlight = m_chat->inFlight();
    input.isTurnStreaming = m_chat->streamingTurnId() && *m_chat->streamingTurnId() == message.id;
    if (const auto it = m_chat->turnDurations().constFind(message.id);
        it != m_chat->turnDurations().constEnd())
        input.turnDuration = *it;
    // Only what this row draws: the highlight when it falls on this message,
    // and the card state of this message's own tool calls, so that one card's
    // change or a jump to another message leaves the other rows as drawn.
    if (m_highlightedAnchor &&
        (*m_highlightedAnchor == message.id ||
         m_highlightedAnchor->startsWith(message.id + QStringLiteral("#part"))))
        input.highlightedAnchor = m_highlightedAnchor;
    const ChatCardActions& cards = m_chat->cards();
    // Cuts a store-wide set of call ids down to those of this message's tool parts; parts that are
    // not tools are passed over.
    const auto own = [&message](const QSet<QString>& callIds) {
        QSet<QString> mine;
        for (const UIMessage::Part& part : message.parts)
            if (const auto* tool = part.asTool(); tool && callIds.contains(tool->callId))
                mine.insert(tool->callId);
        return mine;
    };
    input.keptMemoryCallIds = own(cards.keptMemoryCallIds());
    input.dismissedMemoryCallIds = own(cards.dismissedMemoryCallIds());
    input.undoneMemoryCallIds = own(cards.undoneMemoryCallIds());
    input.handledUsdaRecoveryCallIds = own(cards.handledUsdaRecoveryCallIds());
    const QMap<QString, CardActionRecord>& records = cards.records();
    for (const UIMessage::Part& part : message.parts)
        if (const auto* tool = part.asTool())
            if (const auto it = records.constFind(tool->callId); it != records.constEnd())
                input.cardActions.insert(it.key(), it.value());
    input.dayState = m_dayState;
    return input;
}

bool ChatBubbleActions::isOriginalLoaded(const QString& messageId) const {
    // Only the day on show is searched. A day without a transcript gives null and counts as not
    // loaded.
    const QList<UIMessage>* messages = m_chat->transcript().find(m_chat->currentDate());
    return messages && std::any_of(messages->begin(), messages->end(),
                                   [&](const UIMessage& m) { return m.id == messageId; });
}

void ChatBubbleActions::stageReply(const ReplyToData& reply) {
    m_chat->setStagedReply(reply);
    m_composer.setInputFocused(true);
}

void ChatBubbleActions::scrollToOriginal(const QString& messageId, std::optional<int> partIndex) {
    const QString anchor =
        partIndex ? MessageBubbleInput::partAnchor(messageId, *partIndex) : messageId;
    // Both anchors are set before the signal goes out, so a listener that reads them while
    // handling it sees the new target. The pending anchor stays until scrollRequestHandled clears
    // it.
    m_pendingScrollAnchor = anchor;
    m_highlightedAnchor = anchor;
    emit scrollRequested(anchor);
    m_highlightTimer.restart(highlightMs, [this, anchor] {
        // The callback clears only the highlight it was started for, so one set for another anchor
        // in the meantime is left in place.
        if (m_highlightedAnchor == anchor) {
            m_highlightedAnchor.reset();
            emit highlightChanged();
        }
    });
    emit highlightChanged();
}

void ChatBubbleActions::scrollRequestHandled() {
    m_pendingScrollAnchor.reset();
}

void ChatBubbleActions::imageTapped(const QStringList& urls, int index) {
    // Nothing to show: the viewer stays as it is, and the urls of the previous tap are kept.
    if (urls.isEmpty())
        return;
    m_viewerURLs = urls;
    m_viewerIndex = clampedViewerIndex(index, int(urls.size()));
    m_viewerVisible = true;
    emit viewerChanged();
}

void ChatBubbleActions::closeViewer() {
    // Only the visibility changes; the urls and the index keep their values until the next tap on
    // an image.
    m_viewerVisible = false;
    emit viewerChanged();
}

void ChatBubbleActions::setViewerIndex(int index) {
    // Clamped against the urls now held, so a view that reports a position out of range cannot
    // store it.
    m_viewerIndex = clampedViewerIndex(index, int(m_viewerURLs.size()));
    emit viewerChanged();
}

void ChatBubbleActions::commitPlan(const QString& callId, const ProposeMealPlanOutput& plan) {
    // An override replaces the store's action entirely: it gets neither the call id nor the plan,
    // and no card record is written from here.
    if (m_overrides.onCommitPlan)
        m_overrides.onCommitPlan();
    else
        m_chat->cards().commitPlan(callId, plan);
}

void ChatBubbleActions::commitAndEat(const QString& callId, const ProposeMealPlanOutput& plan) {
    if (m_overrides.onCommitAndEat)
        m_overrides.onCommitAndEat();
    else
        m_chat->cards().commitAndEat(callId, plan);
}

const QMap<QString, CardActionRecord>& ChatBubbleActions::records() const {
    return m_chat->cards().records();
}

void ChatBubbleActions::markEaten(const QString& callId, const QStringList& entryIds) {
    m_chat->cards().markEaten(callId, entryIds);
}

void ChatBubbleActions::discardPlan(const QString& callId) {
    m_chat->cards().discardPlan(callId);
}

void ChatBubbleActions::confirmFoodAdd(const QString& callId, const ProposeFoodAddOutput& food,
                                       bool isPublic) {
    m_chat->cards().confirmFoodAdd(callId, food, isPublic);
}

void ChatBubbleActions::setFoodVisibility(const QString& callId, bool isPublic) {
    m_chat->cards().setFoodVisibility(callId, isPublic);
}

QCoro::Task<bool> ChatBubbleActions::updateFoodVisibility(QString foodId, bool isPublic) {
    // A plain hand-back of the store's task: the store outlives the screen's
    // cards, and nothing of this object lives in the task.
    return m_chat->cards().updateFoodVisibility(std::move(foodId), isPublic);
}

QCoro::Task<> ChatBubbleActions::setPreferredLanguage(QString code) {
    return m_chat->cards().setPreferredLanguage(std::move(code));
}

QCoro::Task<> ChatBubbleActions::declineLanguagePrompt() {
    return m_chat->cards().declineLanguagePrompt();
}

std::optional<bool> ChatBubbleActions::foodVisibility(const QString& foodId) const {
    return m_chat->foodVisibility(foodId);
}

bool ChatBubbleActions::isGuestSession() const {
    return m_chat->cards().isGuestSession();
}

const QSet<QString>& ChatBubbleActions::handledUsdaRecoveryCallIds() const {
    return m_chat->cards().handledUsdaRecoveryCallIds();
}

void ChatBubbleActions::keepMemory(const QString& callId, const ProposeMemoryOutput& memory) {
    m_chat->cards().keepMemory(callId, memory);
}

void ChatBubbleActions::dismissMemory(const QString& callId) {
    m_chat->cards().dismissMemory(callId);
}

void ChatBubbleActions::undoMemory(const QString& callId, const QString& memoryId) {
    m_chat->cards().undoMemory(callId, memoryId);
}

void ChatBubbleActions::takeUsdaWayForward(const QString& callId, const QString& prompt) {
    // Only the mark goes to the store; the prompt takes its own way into the composer's draft.
    m_chat->cards().markUsdaRecoveryHandled(callId);
    m_composer.appendToDraft(prompt);
}

void ChatBubbleActions::entryTapped(const AmountEditContext& context) {
    // The editor works on a copy of the context, so it does not depend on the card that was
    // tapped.
    m_amountEdit = context;
    emit amountEditChanged();
}

void ChatBubbleActions::closeAmountEdit() {
    m_amountEdit.reset();
    emit amountEditChanged();
}

// A coroutine that takes its context by value, since the caller's object may be gone when the
// answer arrives. Errors are thrown to whoever awaits it.
OwnedTaskOf<qint64> ChatBubbleActions::saveAmount(AmountEditContext context, qint64 grams) {
    auto endpoint = Endpoints::updateMealEntryAmount(context.entryId, grams);
    const auto envelope = co_await m_api->request(std::move(endpoint));
    // The request itself can succeed while the envelope carries an error. It is thrown as a server
    // error with status 200, so callers meet one kind of failure, and the day is not reloaded.
    if (envelope.error)
        throw APIError::server(200, *envelope.error);
    // Reloaded before the count is looked at, so the day is also refreshed when no entry was
    // changed. The date is read after the wait and is the one on show by then.
    if (m_dayState)
        m_dayState->load(m_host->currentDate());
    // An answer without a value or without a count is reported as zero entries changed.
    if (!envelope.value || !envelope.value->updatedCount)
        co_return 0;
    co_return *envelope.value->updatedCount;
}

// Works like saveAmount, with the single entry id passed as a list of one, but returns no count:
// the caller learns of a failure through the exception alone.
OwnedTask ChatBubbleActions::removeEntry(AmountEditContext context) {
    auto endpoint = Endpoints::deleteMealEntries(QStringList{context.entryId});
    const auto envelope = co_await m_api->request(std::move(endpoint));
    if (envelope.error)
        throw APIError::server(200, *envelope.error);
    if (m_dayState)
        m_dayState->load(m_host->currentDate());
}

void ChatBubbleActions::wrongFood(const AmountEditContext& context) {
    m_amountEdit.reset();
    emit amountEditChanged();
    m_composer.appendToDraft(tr("The %1 entry is wrong, I actually ate ").arg(context.foodName));
}
