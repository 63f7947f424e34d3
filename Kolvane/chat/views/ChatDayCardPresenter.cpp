#include "chat/views/ChatDayCardPresenter.h"

#include "chat/ChatScreenModel.h"
#include "chat/ChatStreamingStore.h"
#include "chat/views/ChatMessageList.h"
#include "day/DayScreens.h"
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
    if (card.kind == m_kind) {
        auto* queue = qobject_cast<SlotQueueView*>(m_list->dayCard());
        if (queue && card.slotList != m_slots)
            queue->setSlots(card.slotList);
        m_slots = card.slotList;
        return;
    }
    m_kind = card.kind;
    m_slots = card.slotList;
    DayStateStore* dayState = m_model.dayState();
    const QString date = m_model.chat().currentDate();
    QPointer<ChatDayCardModel> model = &m_model.dayCard();
    QPointer<ChatBubbleActions> bubbles = &m_model.bubbles();
    const DayScreens dayScreens = m_model.dayScreens();
    QWidget* widget = nullptr;
    switch (card.kind) {
    case Kind::none:
        break;
    case Kind::slotQueue: {
        SlotQueueModel::Callbacks callbacks;
        callbacks.onRefresh = [dayState = QPointer<DayStateStore>(dayState), date] {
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
        auto queue = dayScreens.slotQueue(dayState, date, callbacks);
        queue->setSlots(card.slotList);
        widget = new SlotQueueView(std::move(queue), nullptr);
        break;
    }
    case Kind::morningFork: {
        auto* fork = new MorningForkCard(dayScreens.morningFork(dayState, date));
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
