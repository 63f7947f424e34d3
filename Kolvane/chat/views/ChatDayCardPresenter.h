#pragma once

#include "chat/ChatDayCardModel.h"

#include <QObject>

class ChatMessageList;
class ChatScreenModel;

// The day card above the chat's messages, built from the screen's day card
// model: the slot queue, the morning fork or the blank day's checklist. The
// card is made again only when its kind changes; the slot queue takes new
// slots in place.
class ChatDayCardPresenter : public QObject {
    Q_OBJECT

public:
    ChatDayCardPresenter(ChatScreenModel& model, ChatMessageList* list);

    void refresh();

private:
    ChatScreenModel& m_model;
    ChatMessageList* m_list;
    ChatDayCardModel::Card::Kind m_kind = ChatDayCardModel::Card::Kind::none;
    QList<DaySlotInstance> m_slots;
};
