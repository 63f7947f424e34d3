/*
 * Turns the stores' signals into a few signals for the view and passes screen events on to the
 * parts. A change of day goes through remakeDayModel(), while message, turn and loading changes
 * meet in updateListState(), which compares before it signals. Errors are not kept here:
 * errorsChanged() only tells the view to ask again, and the getters look up the shown day. The
 * standalone screen and the sheet share this code but load, retry and take the focus differently.
 */
#include "chat/ChatScreenModel.h"

#include "chat/ChatDayModel.h"
#include "chat/ChatImageFolder.h"
#include "chat/ChatStreamingStore.h"
#include "chat/ChatTranscript.h"
#include "chat/MessageImages.h"
#include "day/MorningForkModel.h"
#include "day/RepeatTomorrowModel.h"
#include "platform/Haptics.h"

// Members are built in the order the header declares them. m_options comes before the parts
// because they read it after `options` has been moved from, and m_composer and m_notices come
// before the parts that take references to them.
ChatScreenModel::ChatScreenModel(const Services& services, Options options, QObject* parent)
    : QObject(parent)
    , m_chat(services.chat)
    , m_host(services.host)
    , m_dayState(services.dayState)
    , m_api(services.api)
    , m_voice(services.voice)
    , m_clock(services.clock)
    , m_defaults(services.defaults)
    , m_scheduler(services.scheduler)
    , m_imageFolder(services.imageFolder)
    , m_decodedImages(services.decodedImages)
    , m_opener(services.opener)
    , m_addFoodRow(services.addFoodRow)
    , m_trainingTypeList(services.trainingTypeList)
    , m_checkupForm(services.checkupForm)
    , m_options(std::move(options))
    , m_composer(services.chat, services.host, services.clock)
    , m_notices({services.chat, services.host, services.voice, services.clock, services.scheduler},
                m_options.isStandalone)
    , m_dictation(services.chat, services.voice, m_composer, m_notices)
    , m_bubbles({services.chat, services.host, services.dayState, services.api, services.scheduler},
                {m_options.onCommitPlanOverride, m_options.onCommitAndEatOverride}, m_composer)
    , m_dayCard(
          {services.chat, services.host, services.dayState, services.defaults, services.clock},
          m_options.isStandalone, m_composer)
    , m_queue(services.chat)
    , m_images(
          new MessageImages(services.api, services.imageFolder, services.decodedImages, this)) {
    Q_ASSERT(m_chat && m_host && m_voice && services.clock && services.scheduler);
    // The parts are members and children at once. That does not delete them twice: members are
    // destroyed before the QObject base, and each takes itself off the parent's child list as it
    // goes.
    for (QObject* part : std::initializer_list<QObject*>{&m_composer, &m_notices, &m_dictation,
                                                         &m_bubbles, &m_dayCard, &m_queue})
        part->setParent(this);

    const ChatSession* session = &m_chat->session();
    connect(session, &ChatSession::currentDateChanged, this, &ChatScreenModel::remakeDayModel);
    // The list's state reads the day's counts only; a streamed delta changes
    // neither and ends here.
    connect(&m_chat->transcript(), &ChatTranscript::changed, this,
            &ChatScreenModel::updateListState);
    connect(session, &ChatSession::inFlightChanged, this, &ChatScreenModel::updateListState);
    connect(&m_chat->hydrator(), &ChatHydrator::isHydratingChanged, this,
            &ChatScreenModel::updateListState);
    connect(&m_chat->turns(), &ChatTurnRunner::streamingDateChanged, this,
            &ChatScreenModel::updateListState);
    connect(&m_chat->turns(), &ChatTurnRunner::streamErrorByDateChanged, this,
            &ChatScreenModel::errorsChanged);
    connect(&m_chat->hydrator(), &ChatHydrator::errorByDateChanged, this,
            &ChatScreenModel::errorsChanged);
    connect(m_chat, &ChatStreamingStore::stagedReplyChanged, this,
            &ChatScreenModel::stagedReplyChanged);
    connect(m_host, &ChatScreenHost::chatSheetOpenChanged, this,
            &ChatScreenModel::onChatSheetOpenChanged);
    connect(m_host, &ChatScreenHost::becameActive, this, &ChatScreenModel::becameActive);
    // The first day model is made by the same path as later ones, so dayModel() is not null once
    // the constructor returns.
    remakeDayModel();
}

ChatScreenModel::~ChatScreenModel() = default;

// True from the moment the user's message is the last one until the reply has its first part. With
// a turn running on the shown day, a last user message gives true, a reply with no parts still
// gives true, and a reply with one part gives false. A turn streaming on another day gives false
// here.
bool ChatScreenModel::isAwaitingReply(bool inFlight, const std::optional<QString>& streamingDate,
                                      const QString& currentDate,
                                      const QList<UIMessage>& messages) {
    if (!inFlight || !streamingDate || *streamingDate != currentDate || messages.isEmpty())
        return false;
    const UIMessage& last = messages.last();
    return last.role == UIMessage::Role::user || last.parts.isEmpty();
}

void ChatScreenModel::remakeDayModel() {
    ChatDayModel* old = m_dayModel;
    // The new model is in place and announced before the old one is deleted, so a view connected
    // directly can let go of the old model while it still exists.
    m_dayModel = new ChatDayModel(&m_chat->transcript(), m_chat->currentDate(), this);
    emit dayModelChanged();
    delete old;
    updateListState();
    // The errors are looked up by day, so a new day can change them though no error map did.
    emit errorsChanged();
}

void ChatScreenModel::updateListState() {
    const QString& day = m_chat->currentDate();
    const QList<UIMessage>* messages = m_chat->transcript().find(day);
    ListState now;
    // A day the transcript does not have gives a null pointer and counts as an empty one.
    now.messageCount = messages ? int(messages->size()) : 0;
    now.lastPartCount = messages && !messages->isEmpty() ? int(messages->last().parts.size()) : 0;
    now.inFlight = m_chat->inFlight();
    now.hydrating = m_chat->isHydrating();
    now.awaitingReply =
        messages && isAwaitingReply(now.inFlight, m_chat->streamingDate(), day, *messages);
    if (now == m_listState)
        return;
    // Stored before the signal, so that a slot reading listState() gets the new values.
    m_listState = now;
    emit listStateChanged();
}

std::optional<ChatStreamError> ChatScreenModel::hydrationError() const {
    const auto& errors = m_chat->hydrationErrorByDate();
    const auto it = errors.constFind(m_chat->currentDate());
    return it == errors.constEnd() ? std::nullopt : std::optional<ChatStreamError>(*it);
}

std::optional<ChatStreamError> ChatScreenModel::streamError() const {
    const auto& errors = m_chat->streamErrorByDate();
    const auto it = errors.constFind(m_chat->currentDate());
    return it == errors.constEnd() ? std::nullopt : std::optional<ChatStreamError>(*it);
}

// Looks at turn errors only; a failed history load does not count.
bool ChatScreenModel::errorAtSettle() const {
    return m_chat->streamErrorByDate().contains(m_chat->currentDate());
}

const std::optional<ReplyToData>& ChatScreenModel::stagedReply() const {
    return m_chat->stagedReply();
}

void ChatScreenModel::retryHydration() {
    m_chat->retryHydration();
}

void ChatScreenModel::resumeAfterError() {
    m_chat->resumeAfterError();
}

void ChatScreenModel::appeared() {
    if (m_options.isStandalone)
        m_chat->hydrateCurrentDate();
    m_dayCard.reload();
    m_dictation.catchUp();
    m_composer.takeHandedOverDraft();
}

void ChatScreenModel::becameActive() {
    m_dictation.becameActive();
    if (m_options.isStandalone)
        m_chat->retryLastTurn();
}

// Matters to the sheet alone. Closing it drops the input focus. Opening it without an intent
// focuses the input, and with one it starts dictation or opens the camera instead.
void ChatScreenModel::onChatSheetOpenChanged() {
    if (m_options.isStandalone)
        return;
    if (!m_host->chatSheetOpen()) {
        m_composer.setInputFocused(false);
        return;
    }
    const auto intent = m_host->chatSheetIntent();
    if (!intent) {
        m_composer.setInputFocused(true);
        return;
    }
    // Cleared before it is acted on, so the next opening does not repeat it; `intent` is a copy
    // and keeps its value.
    m_host->clearChatSheetIntent();
    if (*intent == ChatScreenHost::SummonIntent::voice) {
        m_dictation.startVoiceDictation();
        return;
    }
    Haptics::impact(HapticImpactStyle::light);
    m_composer.openCamera();
}

DayScreens ChatScreenModel::dayScreens() const {
    return DayScreens(
        {m_api, m_clock, m_defaults, m_scheduler, m_addFoodRow, m_trainingTypeList, m_checkupForm});
}

std::unique_ptr<SlotQueueModel>
ChatScreenModel::makeSlotQueue(const QList<DaySlotInstance>& slotList) {
    // The day is fixed when the queue is made: a refresh loads this day even if the screen has
    // moved to another by then.
    const QString date = m_chat->currentDate();
    // The caller owns the queue and may keep it longer than this screen. The callbacks therefore
    // hold guarded pointers, which turn null with their objects, and a late tap does nothing.
    QPointer<ChatDayCardModel> model = &m_dayCard;
    QPointer<ChatBubbleActions> bubbles = &m_bubbles;
    SlotQueueModel::Callbacks callbacks;
    callbacks.onRefresh = [dayState = m_dayState, date] {
        if (dayState)
            dayState->load(date);
    };
    callbacks.onStartCheckup = [model](const DaySlotInstance& slot) {
        if (model)
            model->startCheckup(slot);
    };
    callbacks.onEditDay = [model] {
        if (model)
            model->editDay();
    };
    callbacks.onPlanTomorrow = [model] {
        if (model)
            model->planTomorrow();
    };
    callbacks.onEntryTap = [bubbles](const AmountEditContext& context) {
        if (bubbles)
            bubbles->entryTapped(context);
    };
    auto queue = dayScreens().slotQueue(m_dayState, date, callbacks);
    queue->setSlots(slotList);
    return queue;
}

std::unique_ptr<MorningForkModel> ChatScreenModel::makeMorningFork() const {
    return dayScreens().morningFork(m_dayState, m_chat->currentDate());
}

std::unique_ptr<RepeatTomorrowModel> ChatScreenModel::makeRepeatTomorrow(QString date) const {
    return dayScreens().repeatTomorrow(m_dayState, std::move(date));
}

// Null when the store is gone and also when it holds no record. Otherwise this is a bare pointer
// and not a copy, so ask again after the store changes.
const DayState* ChatScreenModel::shownDayState() const {
    return m_dayState && m_dayState->state() ? &*m_dayState->state() : nullptr;
}

QString ChatScreenModel::imageDirectory() const {
    return m_imageFolder ? m_imageFolder->directory() : QString();
}
