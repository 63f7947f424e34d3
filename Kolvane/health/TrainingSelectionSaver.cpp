/*
 * Debounces saves and keeps them from overlapping. scheduleSave and saveNow both end in start,
 * which launches the run coroutine or, when one is in flight, sets m_again so that its loop makes
 * another pass. m_ticket is non-zero while a delayed save waits, and becameIdle is held back until
 * neither is left.
 */
#include "health/TrainingSelectionSaver.h"

#include "platform/Haptics.h"

#include <QPointer>

TrainingSelectionSaver::TrainingSelectionSaver(APIClient* api, DelayScheduler* scheduler,
                                               std::function<Inputs()> inputs, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_scheduler(scheduler)
    , m_inputs(std::move(inputs)) {}

TrainingSelectionSaver::~TrainingSelectionSaver() {
    cancelWaiting();
}

void TrainingSelectionSaver::cancelWaiting() {
    if (m_ticket != 0) {
        m_scheduler->cancel(m_ticket);
        m_ticket = 0;
    }
}

void TrainingSelectionSaver::scheduleSave() {
    cancelWaiting();
    const QPointer<TrainingSelectionSaver> self(this);
    // Changes at 0 and 300 ms give one save, at 800 ms.
    m_ticket = m_scheduler->schedule(delayMs, [self] {
        if (!self)
            return;
        // Zeroed first, because the ticket has fired and isIdle would otherwise stay false after
        // the run.
        self->m_ticket = 0;
        self->start();
    });
}

void TrainingSelectionSaver::saveNow() {
    cancelWaiting();
    start();
}

void TrainingSelectionSaver::start() {
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    emit started();
    run();
}

OwnedTask TrainingSelectionSaver::run() {
    do {
        // Cleared before the inputs are read, so a request made during the await brings a pass
        // with fresh ticks.
        m_again = false;
        const Inputs inputs = m_inputs();
        const std::optional<LoggedTrainingMap> result = co_await TrainingReconcile::reconcile(
            *m_api, inputs.selectedIds, inputs.types, m_loggedIds, inputs.date);
        // Without a result m_loggedIds stays as it was, and the next pass reconciles against that.
        if (result) {
            m_loggedIds = *result;
            Haptics::impact(HapticImpactStyle::light);
            emit saved();
        }
    } while (m_again);
    m_running = false;
    if (isIdle())
        emit becameIdle();
}
