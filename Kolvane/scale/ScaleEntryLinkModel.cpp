/*
 * Moves the scale link between its sheets: choose opens pairing or weigh-in, pairingAdded goes on
 * to weigh-in, and sheetDismissed returns to none. Views follow flowChanged, which is emitted only
 * when the flow really differs. Weights arrive separately, through the coordinator's logged tick.
 */
#include "scale/ScaleEntryLinkModel.h"

#include "scale/ScaleBindingStore.h"
#include "scale/ScaleSyncCoordinator.h"

ScaleEntryLinkModel::ScaleEntryLinkModel(ScaleSyncCoordinator& coordinator, Makers makers,
                                         std::function<void(double)> onWeightSaved, QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_makers(std::move(makers))
    , m_onWeightSaved(std::move(onWeightSaved)) {
    // Every later change counts, also a save through the root's sheet and the
    // upload that follows it (which reports the same weight again).
    connect(&coordinator, &ScaleSyncCoordinator::loggedTickChanged, this, [this] {
        const std::optional<double> kg = m_coordinator.lastLoggedKg();
        // The tick can come without a weight, and the listener may be empty; neither case reports
        // anything.
        if (kg && m_onWeightSaved)
            m_onWeightSaved(*kg);
    });
}

void ScaleEntryLinkModel::setFlow(Flow flow) {
    if (flow == m_flow)
        return;
    m_flow = flow;
    emit flowChanged();
}

void ScaleEntryLinkModel::choose() {
    // Bindings are looked up at each click, so a scale added or removed since the last one counts.
    setFlow(m_coordinator.bindings().isEmpty() ? Flow::pair : Flow::weighIn);
}

void ScaleEntryLinkModel::pairingAdded() {
    setFlow(Flow::weighIn);
}

void ScaleEntryLinkModel::weighInShown() {
    m_coordinator.setAutoPresentSuppressed(true);
    m_coordinator.start();
}

void ScaleEntryLinkModel::sheetDismissed() {
    m_coordinator.setAutoPresentSuppressed(false);
    m_coordinator.dismissSession();
    setFlow(Flow::none);
}
