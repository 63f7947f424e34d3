/*
 * Works out which extras the composer shows from a snapshot of the screen, the day store and the
 * clock, and passes taps on to the screen's composer and day card. Nothing derived is cached:
 * inputs() reads everything afresh and derive() depends on that snapshot alone. The changed signal
 * carries no data, so a listener has to ask for the display again.
 */
#include "chat/ComposerExtrasModel.h"

#include "chat/ChatScreenHost.h"
#include "chat/ChatScreenModel.h"
#include "day/DayScreenModel.h"
#include "day/DayStateStore.h"
#include "platform/Clock.h"

ComposerExtrasModel::Display ComposerExtrasModel::derive(const Inputs& in) {
    Display d;
    d.relation = RelativeDayFormat::classify(in.currentDate, in.localNow);
    // Both extras belong to the day shown: a state of another day (still
    // loading after a switch) shows neither.
    if (!in.state || in.loadedDate != in.currentDate)
        return d;
    // The relation is set even on the early return above; chips also need at least one message in
    // the chat.
    if (in.hasMessages)
        d.chips = DayGaps::composerGaps(*in.state, d.relation, in.localNow.time().hour());
    // A day whose settled flag is absent counts as not settled.
    d.repeatCardShown =
        in.isStandalone && in.state->daySettled.value_or(false) && d.relation == RelativeDay::today;
    return d;
}

ComposerExtrasModel::ComposerExtrasModel(ChatScreenModel& screen, QObject* parent)
    : ComposerExtrasModel(&screen, screen.host(), screen.dayState(), screen.clock(), parent) {}

ComposerExtrasModel::ComposerExtrasModel(ChatScreenModel* screen, ChatScreenHost* host,
                                         DayStateStore* dayState, const Clock* clock,
                                         QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_host(host)
    , m_dayState(dayState)
    , m_clock(clock) {
    Q_ASSERT(screen && host && clock);
    // The screen model already follows the chat's messages, the day store
    // and the shown day; a streamed delta changes none of what is read here.
    connect(&screen->dayCard(), &ChatDayCardModel::dayChanged, this, &ComposerExtrasModel::changed);
    // Only the step between no messages and some matters: a count going from 0 to 1 emits, from 1
    // to 2 does not.
    connect(screen, &ChatScreenModel::listStateChanged, this, [this] {
        const bool has = m_screen && m_screen->listState().messageCount > 0;
        if (has == m_hadMessages)
            return;
        m_hadMessages = has;
        emit changed();
    });
    // Seeded here so that the first list change is compared with the real state, not with the
    // default false.
    m_hadMessages = screen->listState().messageCount > 0;
}

QString ComposerExtrasModel::currentDate() const {
    return m_host ? m_host->currentDate() : QString();
}

ComposerExtrasModel::Inputs ComposerExtrasModel::inputs() const {
    Inputs in;
    in.isStandalone = m_screen && m_screen->isStandalone();
    if (m_dayState) {
        in.state = m_dayState->state();
        in.loadedDate = m_dayState->loadedDate();
    }
    in.currentDate = currentDate();
    in.hasMessages = m_screen && m_screen->listState().messageCount > 0;
    in.localNow = m_clock->now().toLocalTime();
    return in;
}

void ComposerExtrasModel::tapGap(DayGap gap, RelativeDay relation) {
    if (!m_screen)
        return;
    // The hour is read at the tap, while the relation comes from the caller.
    const int hour = m_clock->now().toLocalTime().time().hour();
    m_screen->composer().appendToDraft(
        DayGaps::chatPrompt(gap, relation, DayScreenModel::mealPeriod(hour)));
}

void ComposerExtrasModel::planTomorrow() {
    if (m_screen)
        m_screen->dayCard().planTomorrow();
}
