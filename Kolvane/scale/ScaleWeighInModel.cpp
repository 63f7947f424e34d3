/*
 * Presents the coordinator's live weigh-in as display fields and passes Save and Close back to it.
 * It keeps no copy of the weigh-in: each change signal tells the view to ask for the fields again.
 * Its own state is the last saved flag, used to start the automatic close once per save.
 */
#include "scale/ScaleWeighInModel.h"

#include "scale/ScaleSyncCoordinator.h"

#include <QPointer>

ScaleWeighInModel::ScaleWeighInModel(ScaleSyncCoordinator& coordinator, DelayScheduler& scheduler,
                                     QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_scheduler(scheduler) {
    // The saved flag found on arrival does not count.
    m_lastSaved = coordinator.activeWeighIn() && coordinator.activeWeighIn()->saved;
    connect(&coordinator, &ScaleSyncCoordinator::activeWeighInChanged, this,
            &ScaleWeighInModel::weighInChanged);
    connect(&coordinator, &ScaleSyncCoordinator::pendingCountChanged, this,
            &ScaleWeighInModel::changed);
}

ScaleWeighInModel::~ScaleWeighInModel() = default;

ScaleWeighInModel::Fields ScaleWeighInModel::fields() const {
    Fields fields;
    const auto& weighIn = m_coordinator.activeWeighIn();
    if (!weighIn)
        return fields;
    fields.scaleLabel = weighIn->scaleLabel;
    fields.weightText = QString::asprintf("%.2f", weighIn->weightKg);
    // Tested first, because a saved weigh-in normally still has its stable or settled flag set and
    // would otherwise read as ready. The pending count covers the whole outbox, so the text turns
    // to plain "Saved" once nothing is queued.
    if (weighIn->saved) {
        fields.state = State::saved;
        fields.statusText =
            m_coordinator.pendingCount() >= 1 ? tr("Saved — will sync") : tr("Saved");
    } else if (weighIn->isStabilized || weighIn->settled) {
        fields.state = State::ready;
        fields.statusText = tr("Ready to save");
        fields.saveEnabled = true;
    } else {
        fields.state = State::waiting;
        fields.statusText = tr("Step on and hold still…");
    }
    return fields;
}

void ScaleWeighInModel::save() {
    m_coordinator.saveActiveWeighIn();
}

void ScaleWeighInModel::close() {
    m_coordinator.dismissSession();
    emit closeRequested();
}

void ScaleWeighInModel::weighInChanged() {
    const auto& weighIn = m_coordinator.activeWeighIn();
    const bool saved = weighIn && weighIn->saved;
    // Only the change from unsaved to saved starts the timer; further signals for a saved weigh-in
    // do not.
    if (saved && !m_lastSaved) {
        // Closes 2.5 s later, also if the sheet went meanwhile; but only the
        // weigh-in it started for, never a newer one opened in between.
        const QUuid savedId = weighIn->id;
        QPointer<ScaleWeighInModel> self(this);
        ScaleSyncCoordinator* coordinator = &m_coordinator;
        QPointer<ScaleSyncCoordinator> coordinatorAlive(coordinator);
        // The callback captures guarded pointers rather than this, as either object may be gone by
        // then.
        m_scheduler.schedule(autoCloseMs, [self, coordinatorAlive, savedId] {
            if (!coordinatorAlive)
                return;
            const auto& current = coordinatorAlive->activeWeighIn();
            if (current && current->id != savedId)
                return;
            // If the weigh-in was already dismissed there is nothing to clear, but the view is
            // still asked to close.
            if (current)
                coordinatorAlive->dismissSession();
            if (self)
                emit self->closeRequested();
        });
    }
    m_lastSaved = saved;
    emit changed();
}
