#include "chat/tools/views/DayStateToolCard.h"

#include "day/DayStateStore.h"

void DayStateToolCard::follow(DayStateStore* store) {
    if (m_followed == store)
        return;
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = store;
    if (store)
        connect(store, &DayStateStore::stateChanged, this, [this] { apply(); });
}

const std::optional<DayState>& DayStateToolCard::dayState() const {
    static const std::optional<DayState> none;
    return m_followed ? m_followed->state() : none;
}
