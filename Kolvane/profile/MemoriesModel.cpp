/*
 * Turns the store's phase into what the memories screen shows and passes the screen's actions on
 * to the store, which is its QObject child. Phase and pending-delete signals both lead to
 * changed(), because a waiting delete also decides between the list and the empty content. Loads
 * are started here, but their outcome comes back through the store's phase.
 */
#include "profile/MemoriesModel.h"

#include <QRegularExpression>

MemoriesModel::MemoriesModel(APIClient* api, DelayScheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_store(new MemoriesStore(api, scheduler, this)) {
    connect(m_store, &MemoriesStore::phaseChanged, this, &MemoriesModel::changed);
    connect(m_store, &MemoriesStore::pendingDeleteChanged, this, &MemoriesModel::changed);
}

MemoriesModel::Content MemoriesModel::content() const {
    switch (m_store->phase()) {
    case MemoriesStore::Phase::loading:
        return Content::spinner;
    case MemoriesStore::Phase::loaded:
        return Content::list;
    case MemoriesStore::Phase::empty:
        // The emptied list stays with its notice while Undo can bring a row
        // back.
        return showsUndo() ? Content::list : Content::empty;
    case MemoriesStore::Phase::error:
        break;
    }
    return Content::error;
}

void MemoriesModel::shown() {
    // The phase stays loading until the first answer, so m_loadStarted is what keeps a second
    // appearance from sending another request.
    if (m_store->phase() != MemoriesStore::Phase::loading || m_loadStarted)
        return;
    m_loadStarted = true;
    m_store->load(false);
}

OwnedTask MemoriesModel::retry() {
    // load() never sets this phase itself, so it is set here to bring the spinner back.
    m_store->setPhase(MemoriesStore::Phase::loading);
    co_await m_store->load(false);
}

OwnedTask MemoriesModel::refresh() {
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    emit changed();
    co_await m_store->load(true);
    m_refreshing = false;
    emit changed();
}

void MemoriesModel::remove(int row) {
    if (row < 0 || row >= m_store->memories().size())
        return;
    m_store->deleteMemory(m_store->memories().at(row));
}

void MemoriesModel::undo() {
    m_store->undoDelete();
}
