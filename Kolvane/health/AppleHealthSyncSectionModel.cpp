/*
 * Mirrors the store's setting for a settings switch and adds two flags around the awaited enable
 * attempt: busy while it runs, and the denied hint decided from its result.
 */
#include "health/AppleHealthSyncSectionModel.h"

#include "health/HealthKitService.h"
#include "health/HealthWeightSyncStore.h"

AppleHealthSyncSectionModel::AppleHealthSyncSectionModel(HealthWeightSyncStore* store,
                                                         QObject* parent)
    : QObject(parent)
    , m_store(store) {
    connect(store, &HealthWeightSyncStore::isEnabledChanged, this,
            &AppleHealthSyncSectionModel::changed);
}

bool AppleHealthSyncSectionModel::isEnabled() const {
    return m_store->isEnabled();
}

void AppleHealthSyncSectionModel::appear() {
    m_store->service()->refreshShareStatus();
}

void AppleHealthSyncSectionModel::setOn(bool on) {
    if (!on) {
        m_store->disable();
        emit changed();
        return;
    }
    if (m_busy)
        return;
    attemptEnable();
}

OwnedTask AppleHealthSyncSectionModel::attemptEnable() {
    m_busy = true;
    m_showDeniedHint = false;
    emit changed();
    const bool enabled = co_await m_store->enable();
    m_busy = false;
    // A true result is not enough: the setting must also read as enabled now, as it can change
    // while enable() is awaited.
    m_showDeniedHint = !enabled || !m_store->isEnabled();
    emit changed();
}
