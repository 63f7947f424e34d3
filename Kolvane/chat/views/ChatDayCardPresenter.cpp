/*
 * Turns the day card model's current card into a widget and hands it to the message list. Each
 * cardChanged signal leads to refresh, which compares the card's kind with the one last shown: the
 * same kind keeps the widget, a new kind builds another, and none passes null so that the list
 * drops its card. Signals from the new widget go back to the composer model or the day card model.
 */
#include "chat/views/ChatDayCardPresenter.h"

#include "chat/ChatScreenModel.h"
#include "chat/views/ChatMessageList.h"
#include "day/MorningForkModel.h"
#include "day/views/BlankDayChecklistCard.h"
#include "day/views/MorningForkCard.h"
#include "day/views/SlotQueueView.h"

#include <QPointer>

ChatDayCardPresenter::ChatDayCardPresenter(ChatScreenModel& model, ChatMessageList* list)
    : QObject(list)
    , m_model(model)
    , m_list(list) {
    connect(&m_model.dayCard(), &ChatDayCardModel::cardChanged, this,
            &ChatDayCardPresenter::refresh);
}

void ChatDayCardPresenter::refresh() {
    using Kind = ChatDayCardModel::Card::Kind;
    const ChatDayCardModel::Card card = m_model.dayCard().card();
    // The kind starts as none, so a first refresh without a card ends here and leaves the list
    // alone.
    if (card.kind == m_kind) {
        auto* queue = qobject_cast<SlotQueueView*>(m_list->dayCard());
        if (queue && card.slotList != m_slots)
            queue->setSlots(card.slotList);
        m_slots = card.slotList;
        return;
    }
    m_kind = card.kind;
    m_slots = card.slotList;
    // Guards the checklist's handler: a tap after the model is gone does nothing.
    QPointer<ChatDayCardModel> model = &m_model.dayCard();
    QWidget* widget = nullptr;
    switch (card.kind) {
    case Kind::none:
        break;
    case Kind::slotQueue:
        widget = new SlotQueueView(m_model.makeSlotQueue(card.slotList), nullptr);
        break;
    case Kind::morningFork: {
        auto* fork = new MorningForkCard(m_model.makeMorningFork());
        QObject::connect(fork, &MorningForkCard::planMyDayRequested, &m_model.composer(),
                         &ChatComposerModel::seedPlanPrompt);
        QObject::connect(fork, &MorningForkCard::dismissed, &m_model.dayCard(),
                         &ChatDayCardModel::dismissFork);
        widget = fork;
        break;
    }
    case Kind::checklist: {
        auto* checklist = new BlankDayChecklistCard(card.gaps, card.isFutureDay);
        connect(checklist, &BlankDayChecklistCard::gapTapped, this, [model](DayGap gap) {
            if (model)
                model->gapTapped(gap);
        });
        widget = checklist;
    } break;
    }
    // The slot queue grows in from a little less than the other cards.
    m_list->setDayCard(widget, card.kind == Kind::slotQueue ? 0.98 : 0.96);
}
