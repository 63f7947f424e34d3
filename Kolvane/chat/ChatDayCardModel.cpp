/*
 * Decides which card and banner stand above the messages and passes their button presses to the
 * composer, the host and the store. Signals from the store, the host and the day state lead to
 * recompute, which builds a fresh card and compares it with m_card. The banner has no such copy:
 * it is worked out on each call, and catchUpChanged goes out when its inputs may have moved.
 * Nothing here listens to the clock, so an hour or a midnight passing shows only at the next call
 * or recompute.
 */
#include "chat/ChatDayCardModel.h"

#include "chat/ChatComposerModel.h"
#include "chat/ChatScreenHost.h"
#include "chat/ChatStreamingStore.h"
#include "day/DayScreenModel.h"
#include "day/DayStateStore.h"
#include "platform/Clock.h"

ChatDayCardModel::ChatDayCardModel(const Services& services, bool isStandalone,
                                   ChatComposerModel& composer, QObject* parent)
    : QObject(parent)
    , m_chat(services.chat)
    , m_host(services.host)
    , m_dayState(services.dayState)
    , m_defaults(services.defaults)
    , m_clock(services.clock)
    , m_isStandalone(isStandalone)
    , m_composer(composer) {
    connect(&m_chat->hydrator(), &ChatHydrator::isHydratingChanged, this,
            &ChatDayCardModel::recompute);
    connect(&m_chat->hydrator(), &ChatHydrator::errorByDateChanged, this,
            &ChatDayCardModel::recompute);
    connect(&m_chat->session(), &ChatSession::currentDateChanged, this,
            &ChatDayCardModel::recompute);
    // A streamed delta changes the day's messages many times a second: only
    // the day turning empty or not matters here.
    connect(&m_chat->transcript(), &ChatTranscript::changed, this,
            &ChatDayCardModel::onMessagesChanged);
    connect(m_host, &ChatScreenHost::currentDateChanged, this, [this] {
        // The dismissal belongs to a day, so it is read for the new day before the card is built.
        // If reload has already recomputed, the next call finds an equal card and stays silent.
        reload();
        recompute();
        emit catchUpChanged();
        emit dayChanged();
    });
    if (m_dayState) {
        const auto dayMoved = [this] {
            recompute();
            emit catchUpChanged();
            emit dayChanged();
        };
        connect(m_dayState, &DayStateStore::stateChanged, this, dayMoved);
        connect(m_dayState, &DayStateStore::loadedDateChanged, this, dayMoved);
    }
    reload();
    const QList<UIMessage>* messages = m_chat->transcript().find(m_chat->currentDate());
    m_hasMessages = messages && !messages->isEmpty();
    // Sets the card that later recomputes are compared with.
    m_card = card();
}

void ChatDayCardModel::reload() {
    bool dismissed = false;
    // Without defaults no day counts as dismissed.
    if (m_defaults)
        dismissed = DayScreenModel::recentDays(
                        *m_defaults, QStringLiteral("repeatDayForkDismissed"), m_clock->now())
                        .contains(m_host->currentDate());
    if (m_forkDismissed == dismissed)
        return;
    m_forkDismissed = dismissed;
    recompute();
}

void ChatDayCardModel::onMessagesChanged() {
    const QList<UIMessage>* messages = m_chat->transcript().find(m_chat->currentDate());
    const bool has = messages && !messages->isEmpty();
    // The second delta of a reply finds true on both sides and returns here, without building a
    // card.
    if (has == m_hasMessages)
        return;
    m_hasMessages = has;
    recompute();
}

void ChatDayCardModel::recompute() {
    const QList<UIMessage>* messages = m_chat->transcript().find(m_chat->currentDate());
    // Refreshed here too, so that after a change of day onMessagesChanged compares with the new
    // day and not the old one.
    m_hasMessages = messages && !messages->isEmpty();
    Card now = card();
    if (now == m_card)
        return;
    m_card = std::move(now);
    emit cardChanged();
}

ChatDayCardModel::Card ChatDayCardModel::card() const {
    Card card;
    if (!m_isStandalone || !m_dayState || !m_dayState->state())
        return card;
    const QString day = m_host->currentDate();
    // Until the state is for the shown day and the history has loaded, a day with messages could
    // pass for an empty one and get a checklist.
    if (m_dayState->loadedDate() != day || m_chat->isHydrating() ||
        m_chat->hydrationErrorByDate().contains(m_chat->currentDate()))
        return card;
    const DayState& state = *m_dayState->state();
    // Slots win before the messages are looked at, so the queue stays up during a conversation.
    // The early return leaves gaps, relation and isFutureDay at their defaults: do not read the
    // day's relation from a slotQueue card.
    if (state.slots_ && !state.slots_->isEmpty()) {
        card.kind = Card::Kind::slotQueue;
        card.slotList = *state.slots_;
        return card;
    }
    const QList<UIMessage>* messages = m_chat->transcript().find(m_chat->currentDate());
    if (messages && !messages->isEmpty())
        return card;
    card.relation = RelativeDayFormat::classify(day, m_clock->now().toLocalTime());
    card.gaps = DayGaps::openGaps(state, card.relation);
    card.isFutureDay =
        card.relation == RelativeDay::tomorrow || card.relation == RelativeDay::future;
    // Today with the plan open gives morningFork; once dismissed, the same gaps give checklist.
    // With no gaps the kind stays none, but relation and isFutureDay are still filled in and take
    // part in the comparison.
    if (card.relation == RelativeDay::today && card.gaps.contains(DayGap::plan) && !m_forkDismissed)
        card.kind = Card::Kind::morningFork;
    else if (!card.gaps.isEmpty())
        card.kind = Card::Kind::checklist;
    return card;
}

bool ChatDayCardModel::catchUpBannerShown() const {
    if (!m_isStandalone || !m_dayState || !m_dayState->state())
        return false;
    const DayState& state = *m_dayState->state();
    // A missing daySettled counts as not settled. Unlike the card, the banner waits neither for
    // the history nor for an empty day.
    if (!state.catchUpSlots || state.catchUpSlots->isEmpty() || state.daySettled.value_or(false))
        return false;
    if (m_dayState->loadedDate() != m_host->currentDate())
        return false;
    return RelativeDayFormat::classify(m_host->currentDate(), m_clock->now().toLocalTime()) ==
           RelativeDay::today;
}

int ChatDayCardModel::catchUpCount() const {
    // The banner's other conditions are not applied, so the count can be above zero while the
    // banner is hidden.
    if (!m_dayState || !m_dayState->state() || !m_dayState->state()->catchUpSlots)
        return 0;
    return int(m_dayState->state()->catchUpSlots->size());
}

void ChatDayCardModel::openCatchUp() {
    m_catchUpOpen = true;
    emit catchUpChanged();
}

void ChatDayCardModel::closeCatchUp() {
    m_catchUpOpen = false;
    emit catchUpChanged();
}

void ChatDayCardModel::catchUpAddSomething(const QString& text) {
    // The trailing comma leaves room for the next item: "Coffee" gives "Coffee, ", and "Toast"
    // after it gives "Coffee, Toast, ", because appendToDraft trims the old end and adds one
    // space.
    m_composer.appendToDraft(text + QStringLiteral(", "));
}

void ChatDayCardModel::dismissFork() {
    m_forkDismissed = true;
    recompute();
}

void ChatDayCardModel::gapTapped(DayGap gap) {
    // One reading of the clock serves both the relation and the hour, so they cannot fall on
    // different sides of midnight.
    const QDateTime localNow = m_clock->now().toLocalTime();
    const RelativeDay relation = RelativeDayFormat::classify(m_host->currentDate(), localNow);
    const int period = DayScreenModel::mealPeriod(localNow.time().hour());
    m_composer.appendToDraft(DayGaps::chatPrompt(gap, relation, period));
}

void ChatDayCardModel::planTomorrow() {
    const QString tomorrow = m_host->tomorrowDate();
    // The host must move first: seedPlanPrompt classifies the host's day, and called earlier it
    // would pick the prompt for the day being left.
    m_host->setCurrentDate(tomorrow);
    m_chat->selectDate(tomorrow);
    m_composer.seedPlanPrompt();
}

void ChatDayCardModel::startCheckup(const DaySlotInstance& slot) {
    // The store, its state and the field definitions may each be missing; any of these leads to
    // the prompt instead of the form.
    const std::optional<DayState>* state = m_dayState ? &m_dayState->state() : nullptr;
    if (!state || !*state || !(*state)->checkupFieldDefs) {
        m_composer.appendToDraft(tr("Fill in my checkup for today."));
        return;
    }
    m_host->openCheckupForm(slot.checkupSlotKey, slot.name, m_host->currentDate());
}

void ChatDayCardModel::editDay() {
    m_host->openMyDaySheet();
}
