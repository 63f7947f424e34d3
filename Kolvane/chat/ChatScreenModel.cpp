#include "chat/ChatScreenModel.h"

#include "chat/ChatStreamingStore.h"
#include "day/DayKey.h"
#include "day/DayScreenModel.h"
#include "day/DayStateStore.h"
#include "day/RelativeDayFormat.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/MealEntryEndpoints.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

ChatScreenModel::ChatScreenModel(const Services& services, Options options, QObject* parent)
    : QObject(parent)
    , m_chat(services.chat)
    , m_host(services.host)
    , m_dayState(services.dayState)
    , m_api(services.api)
    , m_voice(services.voice)
    , m_defaults(services.defaults)
    , m_clock(services.clock)
    , m_scheduler(services.scheduler)
    , m_options(std::move(options)) {
    Q_ASSERT(m_chat && m_host && m_voice && m_clock && m_scheduler);
    auto changedSignal = [this] { emit changed(); };
    for (auto signal :
         {&ChatStreamingStore::inFlightChanged, &ChatStreamingStore::isHydratingChanged,
          &ChatStreamingStore::streamingDateChanged, &ChatStreamingStore::currentDateChanged,
          &ChatStreamingStore::pendingQueueChanged,
          &ChatStreamingStore::queuePausedAfterStopChanged,
          &ChatStreamingStore::streamErrorByDateChanged,
          &ChatStreamingStore::hydrationErrorByDateChanged, &ChatStreamingStore::stagedReplyChanged,
          &ChatStreamingStore::messagesByDateChanged, &ChatStreamingStore::cardActionsChanged,
          &ChatStreamingStore::streamingTurnIdChanged, &ChatStreamingStore::turnDurationsChanged,
          &ChatStreamingStore::keptMemoryCallIdsChanged,
          &ChatStreamingStore::dismissedMemoryCallIdsChanged,
          &ChatStreamingStore::undoneMemoryCallIdsChanged,
          &ChatStreamingStore::handledUsdaRecoveryCallIdsChanged})
        connect(m_chat, signal, this, changedSignal);
    connect(m_chat, &ChatStreamingStore::pendingOffDayCompletionChanged, this,
            &ChatScreenModel::handlePendingOffDayCompletion);
    connect(m_host, &ChatScreenHost::currentDateChanged, this, [this] {
        reloadForkDismissed();
        emit changed();
    });
    connect(m_host, &ChatScreenHost::chatSheetOpenChanged, this,
            &ChatScreenModel::onChatSheetOpenChanged);
    connect(m_host, &ChatScreenHost::composerDraftChanged, this,
            &ChatScreenModel::onComposerDraftChanged);
    connect(m_host, &ChatScreenHost::becameActive, this, &ChatScreenModel::becameActive);
    connect(m_voice, &ChatVoice::transcribePhaseChanged, this,
            &ChatScreenModel::onTranscribePhaseChanged);
    connect(m_voice, &ChatVoice::liveTextChanged, this, &ChatScreenModel::onLiveTextChanged);
    connect(m_voice, &ChatVoice::pendingFinalTextChanged, this,
            &ChatScreenModel::onPendingFinalTextChanged);
    connect(m_voice, &ChatVoice::realtimePhaseChanged, this, changedSignal);
    connect(m_voice, &ChatVoice::recorderStateChanged, this, changedSignal);
    if (m_dayState) {
        connect(m_dayState, &DayStateStore::stateChanged, this, changedSignal);
        connect(m_dayState, &DayStateStore::loadedDateChanged, this, changedSignal);
    }
    reloadForkDismissed();
}

ChatScreenModel::~ChatScreenModel() {
    for (Timer* timer : {&m_voiceErrorTimer, &m_transcribeRetryTimer, &m_transcribeEmptyTimer,
                         &m_sentAsBarcodeTimer, &m_highlightTimer, &m_offDayCompletionTimer})
        cancel(*timer);
}

QDateTime ChatScreenModel::now() const {
    return m_clock->now();
}

// --- Timers -----------------------------------------------------------------

void ChatScreenModel::restart(Timer& timer, qint64 ms, std::function<void()> expiry) {
    cancel(timer);
    // The ticket doubles as the timer's generation: an expiry whose ticket is
    // no longer the timer's own was replaced and does nothing.
    auto ticket = std::make_shared<DelayScheduler::Ticket>(0);
    *ticket = m_scheduler->schedule(ms, [this, &timer, ticket, expiry = std::move(expiry)] {
        if (timer.ticket != *ticket)
            return;
        timer.ticket = 0;
        expiry();
        emit changed();
    });
    timer.ticket = *ticket;
}

void ChatScreenModel::cancel(Timer& timer) {
    if (timer.ticket)
        m_scheduler->cancel(timer.ticket);
    timer.ticket = 0;
}

// --- Lifecycle ----------------------------------------------------------------

void ChatScreenModel::appeared() {
    if (m_options.isStandalone)
        m_chat->hydrateCurrentDate();
    reloadForkDismissed();
    if (m_voice->realtimePhase() != ChatVoice::RealtimePhase::idle)
        onLiveTextChanged();
    else
        onPendingFinalTextChanged();
    onComposerDraftChanged();
    emit changed();
}

void ChatScreenModel::becameActive() {
    if (!m_voice->micPermissionDenied() && m_showPermissionBanner) {
        m_showPermissionBanner = false;
        emit changed();
    }
    if (m_options.isStandalone)
        m_chat->retryLastTurn();
}

void ChatScreenModel::onChatSheetOpenChanged() {
    if (m_options.isStandalone)
        return;
    if (!m_host->chatSheetOpen()) {
        setInputFocused(false);
        return;
    }
    const auto intent = m_host->chatSheetIntent();
    if (!intent) {
        setInputFocused(true);
        return;
    }
    m_host->clearChatSheetIntent();
    if (*intent == ChatScreenHost::SummonIntent::voice) {
        startVoiceDictation();
        return;
    }
    m_inputFocused = false;
    Haptics::impact(HapticImpactStyle::light);
    m_cameraSheetVisible = true;
    emit changed();
}

void ChatScreenModel::reloadForkDismissed() {
    bool dismissed = false;
    if (m_defaults)
        dismissed =
            DayScreenModel::recentDays(*m_defaults, QStringLiteral("repeatDayForkDismissed"), now())
                .contains(m_host->currentDate());
    m_forkDismissed = dismissed;
}

// --- Rules ------------------------------------------------------------------

bool ChatScreenModel::looksLikeBarcode(const QString& text) {
    if (text.isEmpty())
        return false;
    // \d must match every script's decimal digits, as the dictation may
    // write them.
    static const QRegularExpression pattern(QStringLiteral("^\\d{8,14}$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

ChatScreenModel::ComposerSlot
ChatScreenModel::composerSlot(const QString& draft, bool hasImages, bool inFlight,
                              const std::optional<QString>& streamingDate,
                              const QString& currentDate) {
    // Line breaks count as blank too: a draft of nothing but line breaks
    // would offer a Send that sends nothing.
    if (!draft.trimmed().isEmpty() || hasImages)
        return ComposerSlot::send;
    if (inFlight && streamingDate && *streamingDate == currentDate)
        return ComposerSlot::stop;
    return ComposerSlot::none;
}

bool ChatScreenModel::isAwaitingReply(bool inFlight, const std::optional<QString>& streamingDate,
                                      const QString& currentDate,
                                      const QList<UIMessage>& messages) {
    if (!inFlight || !streamingDate || *streamingDate != currentDate || messages.isEmpty())
        return false;
    const UIMessage& last = messages.last();
    return last.role == UIMessage::Role::user || last.parts.isEmpty();
}

int ChatScreenModel::clampedViewerIndex(int index, int count) {
    if (index < 0 || count <= 0)
        return 0;
    return std::min(index, count - 1);
}

QString ChatScreenModel::relativeDayLabel(const QString& day, const QDateTime& now) {
    switch (RelativeDayFormat::classify(day, now)) {
    case RelativeDay::today:
        return tr("today");
    case RelativeDay::yesterday:
        return tr("yesterday");
    case RelativeDay::tomorrow:
        return tr("tomorrow");
    case RelativeDay::past:
    case RelativeDay::future:
        break;
    }
    if (const auto date = DayKey::toDate(day))
        return QLocale().toString(*date, QStringLiteral("ddd d MMM"));
    return day;
}

// --- Derived values -----------------------------------------------------------

ChatScreenModel::ComposerSlot ChatScreenModel::composerSlot() const {
    return composerSlot(m_draft, !allImages().isEmpty(), m_chat->inFlight(),
                        m_chat->streamingDate(), m_chat->currentDate());
}

QString ChatScreenModel::composerPlaceholder() const {
    const QDateTime localNow = now().toLocalTime();
    const RelativeDay relation = RelativeDayFormat::classify(m_host->currentDate(), localNow);
    switch (relation) {
    case RelativeDay::today:
        return DayScreenModel::promptHint(relation, localNow.time().hour());
    case RelativeDay::yesterday:
    case RelativeDay::past:
        return tr("Log your meals");
    case RelativeDay::tomorrow:
    case RelativeDay::future:
        break;
    }
    return tr("Plan your meals");
}

std::optional<QString> ChatScreenModel::planPrompt() const {
    const QDateTime localNow = now().toLocalTime();
    return DayScreenModel::planPrompt(RelativeDayFormat::classify(m_host->currentDate(), localNow),
                                      localNow.time().hour());
}

QList<QImage> ChatScreenModel::allImages() const {
    return m_picked + m_camera + m_pasted;
}

bool ChatScreenModel::isAwaitingReply() const {
    return isAwaitingReply(m_chat->inFlight(), m_chat->streamingDate(), m_chat->currentDate(),
                           m_chat->currentMessages());
}

bool ChatScreenModel::isVoiceBusy() const {
    const auto state = m_voice->recorderState();
    return state == ChatVoice::RecorderState::recording ||
           state == ChatVoice::RecorderState::paused ||
           m_voice->transcribePhase() == ChatVoice::TranscribePhase::transcribing;
}

MessageBubbleInput ChatScreenModel::bubbleInput(const UIMessage& message) const {
    MessageBubbleInput input;
    input.message = message;
    input.isSendDisabled = m_chat->inFlight();
    input.inFlight = m_chat->inFlight();
    input.isTurnStreaming = m_chat->streamingTurnId() && *m_chat->streamingTurnId() == message.id;
    if (const auto it = m_chat->turnDurations().constFind(message.id);
        it != m_chat->turnDurations().constEnd())
        input.turnDuration = *it;
    input.highlightedAnchor = m_highlightedAnchor;
    input.keptMemoryCallIds = m_chat->keptMemoryCallIds();
    input.dismissedMemoryCallIds = m_chat->dismissedMemoryCallIds();
    input.undoneMemoryCallIds = m_chat->undoneMemoryCallIds();
    input.handledUsdaRecoveryCallIds = m_chat->handledUsdaRecoveryCallIds();
    input.cardActions = m_chat->cardActions();
    input.dayState = m_dayState;
    return input;
}

bool ChatScreenModel::isOriginalLoaded(const QString& messageId) const {
    const auto messages = m_chat->currentMessages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const UIMessage& m) { return m.id == messageId; });
}

bool ChatScreenModel::errorAtSettle() const {
    return m_chat->streamErrorByDate().contains(m_chat->currentDate());
}

bool ChatScreenModel::catchUpBannerShown() const {
    if (!m_options.isStandalone || !m_dayState || !m_dayState->state())
        return false;
    const DayState& state = *m_dayState->state();
    if (!state.catchUpSlots || state.catchUpSlots->isEmpty() || state.daySettled.value_or(false))
        return false;
    if (m_dayState->loadedDate() != m_host->currentDate())
        return false;
    return RelativeDayFormat::classify(m_host->currentDate(), now().toLocalTime()) ==
           RelativeDay::today;
}

int ChatScreenModel::catchUpCount() const {
    if (!m_dayState || !m_dayState->state() || !m_dayState->state()->catchUpSlots)
        return 0;
    return int(m_dayState->state()->catchUpSlots->size());
}

bool ChatScreenModel::micPermissionBarShown() const {
    return m_showPermissionBanner && m_voice->micPermissionDenied();
}

QString ChatScreenModel::replyReadyText() const {
    if (!m_offDayCompletionVisibleDate)
        return {};
    return tr("Reply ready on %1")
        .arg(relativeDayLabel(*m_offDayCompletionVisibleDate, now().toLocalTime()));
}

const QList<QImage>& ChatScreenModel::images(ImageList list) const {
    switch (list) {
    case ImageList::picked:
        return m_picked;
    case ImageList::camera:
        return m_camera;
    case ImageList::pasted:
        break;
    }
    return m_pasted;
}

// --- Composer -----------------------------------------------------------------

void ChatScreenModel::setDraft(const QString& text) {
    if (m_draft == text)
        return;
    m_draft = text;
    emit changed();
}

void ChatScreenModel::setInputFocused(bool focused) {
    if (m_inputFocused == focused)
        return;
    m_inputFocused = focused;
    if (focused)
        emit scrollToBottomRequested();
    emit changed();
}

void ChatScreenModel::addImages(ImageList list, const QList<QImage>& images) {
    if (images.isEmpty())
        return;
    switch (list) {
    case ImageList::picked:
        m_picked += images;
        break;
    case ImageList::camera:
        m_camera += images;
        break;
    case ImageList::pasted:
        m_pasted += images;
        Haptics::impact(HapticImpactStyle::light);
        break;
    }
    emit changed();
}

void ChatScreenModel::removeImage(ImageList list, int index) {
    QList<QImage>& images = list == ImageList::picked   ? m_picked
                            : list == ImageList::camera ? m_camera
                                                        : m_pasted;
    if (index < 0 || index >= images.size())
        return;
    images.removeAt(index);
    emit changed();
}

void ChatScreenModel::clearComposer() {
    m_draft.clear();
    m_picked.clear();
    m_pasted.clear();
    m_camera.clear();
}

void ChatScreenModel::sendDraft() {
    const QString text = m_draft.trimmed();
    const QList<QImage> images = allImages();
    if (text.isEmpty() && images.isEmpty())
        return;
    // The paused queue goes out with the new message only when a turn can
    // start now; while a turn runs or the history loads, the store's own
    // send queues the message behind it instead of dropping it.
    if (m_chat->queuePausedAfterStop() && !m_chat->inFlight() && !m_chat->isHydrating())
        m_chat->sendWithPausedQueue(text, images);
    else
        m_chat->send(text, images);
    clearComposer();
    Haptics::impact(HapticImpactStyle::light);
    emit changed();
}

void ChatScreenModel::stopAssistant() {
    Haptics::impact(HapticImpactStyle::medium);
    m_chat->stop();
}

void ChatScreenModel::openFileImporter() {
    m_showFileImporter = true;
    emit changed();
}

void ChatScreenModel::closeFileImporter() {
    m_showFileImporter = false;
    emit changed();
}

void ChatScreenModel::openCamera() {
    m_inputFocused = false;
    m_cameraSheetVisible = true;
    emit changed();
}

void ChatScreenModel::cameraCaptured(const QImage& image) {
    m_camera.append(image);
    m_cameraSheetVisible = false;
    Haptics::impact(HapticImpactStyle::light);
    emit changed();
}

void ChatScreenModel::cameraCancelled() {
    m_cameraSheetVisible = false;
    emit changed();
}

void ChatScreenModel::openEstimate() {
    Haptics::impact(HapticImpactStyle::light);
    m_host->openEstimateSheet();
}

void ChatScreenModel::clearStagedReply() {
    m_chat->setStagedReply(std::nullopt);
}

// --- Draft helpers --------------------------------------------------------------

void ChatScreenModel::appendToDraft(const QString& text) {
    const QString current = m_draft.trimmed();
    m_draft = current.isEmpty() ? text : current + QLatin1Char(' ') + text;
    m_inputFocused = true;
    Haptics::impact(HapticImpactStyle::light);
    emit changed();
}

void ChatScreenModel::seedPlanPrompt() {
    Haptics::impact(HapticImpactStyle::light);
    if (m_draft.trimmed().isEmpty())
        if (const auto prompt = planPrompt())
            m_draft = *prompt;
    m_inputFocused = true;
    emit changed();
}

// --- Voice ----------------------------------------------------------------------

void ChatScreenModel::startVoiceDictation() {
    if (m_voice->micPermissionDenied()) {
        m_showPermissionBanner = true;
        emit changed();
        return;
    }
    m_showPermissionBanner = false;
    m_inputFocused = false;
    m_voice->startRealtime(m_draft);
    if (m_voice->realtimePermissionDenied())
        m_showPermissionBanner = true;
    else if (m_voice->realtimePhase() == ChatVoice::RealtimePhase::idle)
        showVoiceError();
    emit changed();
}

void ChatScreenModel::openMicSettings() {
    // There is no system page to open; read the permission again so that a
    // microphone plugged in since hides the bar.
    emit changed();
}

void ChatScreenModel::onTranscribePhaseChanged() {
    switch (m_voice->transcribePhase()) {
    case ChatVoice::TranscribePhase::ready: {
        const QString text = m_voice->transcript();
        const QString trimmed = text.trimmed();
        if (looksLikeBarcode(trimmed))
            sendAsBarcode(trimmed);
        else
            appendToDraft(text);
        m_voice->setTranscribeIdle();
        break;
    }
    case ChatVoice::TranscribePhase::empty:
        showTranscribeEmpty();
        m_voice->setTranscribeIdle();
        break;
    case ChatVoice::TranscribePhase::failed:
        showTranscribeRetry();
        break;
    case ChatVoice::TranscribePhase::idle:
    case ChatVoice::TranscribePhase::transcribing:
        emit changed();
        break;
    }
}

void ChatScreenModel::onLiveTextChanged() {
    if (m_voice->realtimePhase() == ChatVoice::RealtimePhase::idle)
        return;
    setDraft(m_voice->liveText());
}

void ChatScreenModel::onPendingFinalTextChanged() {
    const auto text = m_voice->pendingFinalText();
    if (!text)
        return;
    m_voice->clearPendingFinalText();
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return;
    if (looksLikeBarcode(trimmed)) {
        m_draft.clear();
        sendAsBarcode(trimmed);
        return;
    }
    m_draft = *text;
    m_inputFocused = true;
    emit changed();
}

void ChatScreenModel::onComposerDraftChanged() {
    const auto text = m_host->composerDraft();
    if (!text || text->isEmpty())
        return;
    appendToDraft(*text);
    m_host->clearComposerDraft();
}

// --- Barcodes ---------------------------------------------------------------------

void ChatScreenModel::sendAsBarcode(const QString& digits) {
    const bool queues = m_chat->inFlight() || m_chat->isHydrating();
    m_chat->send(digits, {});
    m_sentAsBarcodeQueuedId.reset();
    if (queues && !m_chat->pendingQueue().isEmpty())
        m_sentAsBarcodeQueuedId = m_chat->pendingQueue().last().id;
    Haptics::impact(HapticImpactStyle::light);
    m_sentAsBarcodeDigits = digits;
    m_sentAsBarcodeVisible = true;
    restart(m_sentAsBarcodeTimer, barcodeToastMs, [this] { m_sentAsBarcodeVisible = false; });
    emit changed();
}

void ChatScreenModel::undoBarcodeSend() {
    cancel(m_sentAsBarcodeTimer);
    m_sentAsBarcodeVisible = false;
    Haptics::impact(HapticImpactStyle::medium);
    // A barcode still waiting in the queue is taken out of it; undoing the
    // last send would cancel someone else's running turn instead.
    const auto queued = m_sentAsBarcodeQueuedId;
    m_sentAsBarcodeQueuedId.reset();
    const auto& rows = m_chat->pendingQueue();
    if (queued && std::any_of(rows.begin(), rows.end(),
                              [&](const PendingMessage& row) { return row.id == *queued; }))
        m_chat->removeQueuedRow(*queued);
    else
        m_chat->undoLastSend();
    m_draft = m_sentAsBarcodeDigits;
    m_inputFocused = true;
    emit changed();
}

// --- Notices -------------------------------------------------------------------------

void ChatScreenModel::showVoiceError() {
    m_voiceErrorVisible = true;
    restart(m_voiceErrorTimer, voiceErrorMs, [this] { m_voiceErrorVisible = false; });
    emit changed();
}

void ChatScreenModel::showTranscribeRetry() {
    m_transcribeRetryVisible = true;
    restart(m_transcribeRetryTimer, transcribeRetryMs, [this] {
        m_transcribeRetryVisible = false;
        m_voice->clearTranscription();
    });
    emit changed();
}

void ChatScreenModel::showTranscribeEmpty() {
    m_transcribeEmptyVisible = true;
    restart(m_transcribeEmptyTimer, transcribeEmptyMs,
            [this] { m_transcribeEmptyVisible = false; });
    emit changed();
}

void ChatScreenModel::handlePendingOffDayCompletion() {
    emit changed();
    if (!m_options.isStandalone)
        return;
    const auto day = m_chat->pendingOffDayCompletion();
    m_offDayCompletionVisibleDate = day;
    cancel(m_offDayCompletionTimer);
    if (day)
        restart(m_offDayCompletionTimer, replyReadyMs, [this, day = *day] {
            if (m_chat->pendingOffDayCompletion() != day)
                return;
            m_chat->clearPendingOffDayCompletion();
            m_offDayCompletionVisibleDate.reset();
        });
    emit changed();
}

void ChatScreenModel::switchToOffDayCompletion() {
    if (!m_offDayCompletionVisibleDate)
        return;
    const QString day = *m_offDayCompletionVisibleDate;
    cancel(m_offDayCompletionTimer);
    m_host->setCurrentDate(day);
    m_chat->selectDate(day);
    m_chat->clearPendingOffDayCompletion();
    m_offDayCompletionVisibleDate.reset();
    emit changed();
}

void ChatScreenModel::retryTranscriptionFromNotice() {
    cancel(m_transcribeRetryTimer);
    m_transcribeRetryVisible = false;
    Haptics::impact(HapticImpactStyle::medium);
    m_voice->retryTranscription();
    emit changed();
}

// --- Bubble and card actions --------------------------------------------------------

void ChatScreenModel::stageReply(const ReplyToData& reply) {
    m_chat->setStagedReply(reply);
    setInputFocused(true);
}

void ChatScreenModel::scrollToOriginal(const QString& messageId, std::optional<int> partIndex) {
    const QString anchor =
        partIndex ? MessageBubbleInput::partAnchor(messageId, *partIndex) : messageId;
    m_pendingScrollAnchor = anchor;
    m_highlightedAnchor = anchor;
    emit scrollRequested(anchor);
    restart(m_highlightTimer, highlightMs, [this, anchor] {
        if (m_highlightedAnchor == anchor)
            m_highlightedAnchor.reset();
    });
    emit changed();
}

void ChatScreenModel::scrollRequestHandled() {
    m_pendingScrollAnchor.reset();
}

void ChatScreenModel::imageTapped(const QStringList& urls, int index) {
    if (urls.isEmpty())
        return;
    m_viewerURLs = urls;
    m_viewerIndex = clampedViewerIndex(index, int(urls.size()));
    m_viewerVisible = true;
    emit changed();
}

void ChatScreenModel::closeViewer() {
    m_viewerVisible = false;
    emit changed();
}

void ChatScreenModel::setViewerIndex(int index) {
    m_viewerIndex = clampedViewerIndex(index, int(m_viewerURLs.size()));
    emit changed();
}

void ChatScreenModel::commitPlan(const QString& callId, const ProposeMealPlanOutput& plan) {
    if (m_options.onCommitPlanOverride)
        m_options.onCommitPlanOverride();
    else
        m_chat->commitPlan(callId, plan);
}

void ChatScreenModel::commitAndEat(const QString& callId, const ProposeMealPlanOutput& plan) {
    if (m_options.onCommitAndEatOverride)
        m_options.onCommitAndEatOverride();
    else
        m_chat->commitAndEat(callId, plan);
}

void ChatScreenModel::markAsEaten(const QString& callId, const QStringList& entryIds) {
    m_chat->markEaten(callId, entryIds);
}

void ChatScreenModel::discardPlan(const QString& callId) {
    m_chat->discardPlan(callId);
}

void ChatScreenModel::confirmFoodAdd(const QString& callId, const ProposeFoodAddOutput& food,
                                     bool isPublic) {
    m_chat->confirmFoodAdd(callId, food, isPublic);
}

void ChatScreenModel::setFoodVisibility(const QString& callId, bool isPublic) {
    m_chat->setFoodVisibility(callId, isPublic);
}

QCoro::Task<bool> ChatScreenModel::updateFoodVisibility(QString foodId, bool isPublic) {
    // The store outlives the screen's cards; the result goes back to the card.
    QPointer<ChatStreamingStore> chat = m_chat;
    if (!chat)
        co_return false;
    auto task = chat->updateFoodVisibility(std::move(foodId), isPublic);
    co_return co_await std::move(task);
}

void ChatScreenModel::keepMemory(const QString& callId, const ProposeMemoryOutput& memory) {
    m_chat->keepMemory(callId, memory);
}

void ChatScreenModel::dismissMemory(const QString& callId) {
    m_chat->dismissMemory(callId);
}

void ChatScreenModel::undoMemory(const QString& callId, const QString& memoryId) {
    m_chat->undoMemory(callId, memoryId);
}

void ChatScreenModel::usdaRecovery(const QString& callId, const QString& prompt) {
    m_chat->markUsdaRecoveryHandled(callId);
    appendToDraft(prompt);
}

void ChatScreenModel::startCheckup(const DaySlotInstance& slot) {
    const std::optional<DayState>* state = m_dayState ? &m_dayState->state() : nullptr;
    if (!state || !*state || !(*state)->checkupFieldDefs) {
        appendToDraft(tr("Fill in my checkup for today."));
        return;
    }
    m_host->openCheckupForm(slot.checkupSlotKey, slot.name, m_host->currentDate());
}

void ChatScreenModel::editDay() {
    m_host->openMyDaySheet();
}

void ChatScreenModel::entryTapped(const AmountEditContext& context) {
    m_amountEdit = context;
    emit changed();
}

void ChatScreenModel::closeAmountEdit() {
    m_amountEdit.reset();
    emit changed();
}

QCoro::Task<qint64> ChatScreenModel::saveAmount(AmountEditContext context, qint64 grams) {
    const QPointer<ChatScreenModel> self(this);
    APIClient* api = m_api;
    auto endpoint = Endpoints::updateMealEntryAmount(context.entryId, grams);
    const auto envelope = co_await api->request(std::move(endpoint));
    if (envelope.error)
        throw APIError::server(200, *envelope.error);
    if (self && self->m_dayState)
        self->m_dayState->load(self->m_host->currentDate());
    if (!envelope.value || !envelope.value->updatedCount)
        co_return 0;
    co_return *envelope.value->updatedCount;
}

QCoro::Task<> ChatScreenModel::removeEntry(AmountEditContext context) {
    const QPointer<ChatScreenModel> self(this);
    APIClient* api = m_api;
    auto endpoint = Endpoints::deleteMealEntries(QStringList{context.entryId});
    const auto envelope = co_await api->request(std::move(endpoint));
    if (envelope.error)
        throw APIError::server(200, *envelope.error);
    if (self && self->m_dayState)
        self->m_dayState->load(self->m_host->currentDate());
}

void ChatScreenModel::wrongFood(const AmountEditContext& context) {
    m_amountEdit.reset();
    appendToDraft(tr("The %1 entry is wrong, I actually ate ").arg(context.foodName));
}

void ChatScreenModel::openCatchUp() {
    m_catchUpOpen = true;
    emit changed();
}

void ChatScreenModel::closeCatchUp() {
    m_catchUpOpen = false;
    emit changed();
}

void ChatScreenModel::catchUpAddSomething(const QString& text) {
    appendToDraft(text + QStringLiteral(", "));
}

ChatScreenModel::DayCard ChatScreenModel::dayCard() const {
    DayCard card;
    if (!m_options.isStandalone || !m_dayState || !m_dayState->state())
        return card;
    const QString day = m_host->currentDate();
    if (m_dayState->loadedDate() != day || m_chat->isHydrating() ||
        m_chat->hydrationErrorByDate().contains(m_chat->currentDate()))
        return card;
    const DayState& state = *m_dayState->state();
    if (state.slots_ && !state.slots_->isEmpty()) {
        card.kind = DayCard::Kind::slotQueue;
        card.slotList = *state.slots_;
        return card;
    }
    if (!m_chat->currentMessages().isEmpty())
        return card;
    card.relation = RelativeDayFormat::classify(day, now().toLocalTime());
    card.gaps = DayGaps::openGaps(state, card.relation);
    card.isFutureDay =
        card.relation == RelativeDay::tomorrow || card.relation == RelativeDay::future;
    if (card.relation == RelativeDay::today && card.gaps.contains(DayGap::plan) && !m_forkDismissed)
        card.kind = DayCard::Kind::morningFork;
    else if (!card.gaps.isEmpty())
        card.kind = DayCard::Kind::checklist;
    return card;
}

void ChatScreenModel::dayCardGapTapped(DayGap gap) {
    const RelativeDay relation =
        RelativeDayFormat::classify(m_host->currentDate(), now().toLocalTime());
    const int period = DayScreenModel::mealPeriod(now().toLocalTime().time().hour());
    appendToDraft(DayGaps::chatPrompt(gap, relation, period));
}

void ChatScreenModel::dismissFork() {
    m_forkDismissed = true;
    emit changed();
}

void ChatScreenModel::planTomorrow() {
    const QString tomorrow = m_host->tomorrowDate();
    m_host->setCurrentDate(tomorrow);
    m_chat->selectDate(tomorrow);
    seedPlanPrompt();
}
