/*
 * Forwards the change signal of one followed store and reads that store's record on request,
 * keeping no copy.
 */
#include "chat/tools/DayStateCardModel.h"

#include "day/DayStateStore.h"

DayStateCardModel::DayStateCardModel(DayStateStore* store, QObject* parent)
    : QObject(parent) {
    follow(store);
}

void DayStateCardModel::follow(DayStateStore* store) {
    // Connecting to the same store again would deliver each change twice.
    if (m_followed == store)
        return;
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = store;
    if (store)
        connect(store, &DayStateStore::stateChanged, this, &DayStateCardModel::dayStateChanged);
}

const std::optional<DayState>& DayStateCardModel::dayState() const {
    // Static because the method returns a reference, which must outlive the call. The guarded
    // pointer turns null when the store is destroyed, and this value then stands in.
    static const std::optional<DayState> none;
    return m_followed ? m_followed->state() : none;
}
