/*
 * Keeps no state of its own: two coordinator signals are joined into changed(), after which a
 * listener asks wanted() again, and sheetClosed() passes the end of the session back to the
 * coordinator.
 */
#include "scale/ScaleAutoPresentModel.h"

#include "scale/ScaleSyncCoordinator.h"

ScaleAutoPresentModel::ScaleAutoPresentModel(ScaleSyncCoordinator& coordinator, QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator) {
    connect(&coordinator, &ScaleSyncCoordinator::activeWeighInChanged, this,
            &ScaleAutoPresentModel::changed);
    connect(&coordinator, &ScaleSyncCoordinator::autoPresentSuppressedChanged, this,
            &ScaleAutoPresentModel::changed);
}

bool ScaleAutoPresentModel::wanted() const {
    return m_coordinator.activeWeighIn().has_value() && !m_coordinator.autoPresentSuppressed();
}

void ScaleAutoPresentModel::sheetClosed() {
    m_coordinator.dismissSession();
}
