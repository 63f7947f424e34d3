/*
 * Turns scale readings into stored weigh-ins and uploads them. A reading goes from the manager's
 * callback to handleReading, which decides whether a new step-on has begun, and on to
 * updateActiveWeighIn, which shows it and runs the settle timer. Saving writes the latest reading
 * to the stored outbox before flush tries the network, so the outbox is the record of what is
 * unsent. Flush is a coroutine during whose waits other calls can run; it therefore reloads the
 * outbox after waiting and compares the account count to notice a sign-out.
 */
#include "scale/ScaleSyncCoordinator.h"

#include "net/APIClient.h"
#include "net/LogWeightBody.h"
#include "net/LoggingEndpoints.h"
#include "net/RestMutationSignal.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "scale/ScaleBindingStore.h"
#include "scale/ScaleLocalStore.h"
#include "scale/ScalesStore.h"

#include <QLoggingCategory>
#include <QPointer>

#include <cmath>

namespace {
Q_LOGGING_CATEGORY(lcScaleSync, "com.kolvane.app.ScaleSync")
}

ScaleSyncCoordinator::ScaleSyncCoordinator(Services services, QObject* parent)
    : QObject(parent)
    , m_services(services) {
    // Weigh-ins left unsent by an earlier run count from the start.
    m_pendingCount = int(m_services.local->loadOutbox().size());
    QPointer<ScaleSyncCoordinator> self(this);
    m_services.manager->setOnReading([self](const ScaleBLEManager::ScaleReadingEvent& event) {
        if (self)
            self->handleReading(event);
    });
}

// The manager must still be alive here, because its callback is taken back.
ScaleSyncCoordinator::~ScaleSyncCoordinator() {
    cancelSettle();
    m_services.manager->setOnReading({});
}

void ScaleSyncCoordinator::setAutoPresentSuppressed(bool suppressed) {
    if (suppressed == m_autoPresentSuppressed)
        return;
    m_autoPresentSuppressed = suppressed;
    emit autoPresentSuppressedChanged();
}

// Listeners hear only of real differences, so a repeated identical reading is silent. Callers
// change a copy and pass it in; editing the member directly would leave nothing to compare
// against.
void ScaleSyncCoordinator::setActiveWeighIn(std::optional<ActiveWeighIn> weighIn) {
    if (weighIn == m_activeWeighIn)
        return;
    m_activeWeighIn = std::move(weighIn);
    emit activeWeighInChanged();
}

void ScaleSyncCoordinator::setPendingCount(int count) {
    if (count == m_pendingCount)
        return;
    m_pendingCount = count;
    emit pendingCountChanged();
}

void ScaleSyncCoordinator::bumpLoggedTick() {
    ++m_loggedTick;
    emit loggedTickChanged();
}

void ScaleSyncCoordinator::start() {
    m_isActive = true;
    m_services.manager->setWantsScan(true);
    m_services.manager->startScan();
    startFlush();
}

// Clearing the last reading time makes the first reading after a restart open a new session. The
// outbox and an upload already running are left alone.
void ScaleSyncCoordinator::stop() {
    m_isActive = false;
    m_services.manager->stopScan();
    setActiveWeighIn(std::nullopt);
    cancelSettle();
    m_lastStableKg.reset();
    m_lastReadingAt.reset();
    m_sessionDismissed = false;
}

void ScaleSyncCoordinator::handleReading(const ScaleBLEManager::ScaleReadingEvent& event) {
    // Readings of unbound scales leave before the session clock is touched, so they can neither
    // open a session nor prolong one.
    const std::optional<QString> scaleID = m_services.bindings->scaleID(event.peripheralID);
    if (!scaleID)
        return;
    const QDateTime now = m_services.clock->now();
    // The gap is measured from the previous reading, not from the session's start. Readings at 0,
    // 1000 and 2400 ms form one session (gaps 1000 and 1400); one at 3900 ms, a gap of 1500,
    // begins the next.
    const std::optional<QDateTime> previous = std::exchange(m_lastReadingAt, now);
    if (!previous || previous->msecsTo(now) >= sessionGapMs) {
        if (m_activeWeighIn && m_activeWeighIn->saved) {
            setActiveWeighIn(std::nullopt);
        } else if (m_activeWeighIn) {
            // An unsaved weigh-in carries on, but what settled it was the
            // last step-on: the new one must settle on its own before Save,
            // or a climbing reading would be saved as the weight.
            ActiveWeighIn carried = *m_activeWeighIn;
            // isStabilized needs no reset, as updateActiveWeighIn overwrites it from this same
            // reading below.
            carried.settled = false;
            setActiveWeighIn(carried);
        }
        // A dismissal holds for one step-on only.
        m_sessionDismissed = false;
        cancelSettle();
        m_lastStableKg.reset();
    }
    m_candidate = Candidate{event.reading, *scaleID};
    updateActiveWeighIn(event.reading, *scaleID);
}

void ScaleSyncCoordinator::updateActiveWeighIn(const ScaleReading& reading,
                                               const QString& scaleID) {
    if (m_activeWeighIn) {
        // After Save the shown weight stays as it was saved, whatever the scale still sends in
        // this session.
        if (m_activeWeighIn->saved)
            return;
        ActiveWeighIn changed = *m_activeWeighIn;
        changed.weightKg = reading.weightKg;
        changed.isStabilized = reading.isStabilized;
        // Only switched on here: a later unstable reading in the same session clears isStabilized
        // but leaves settled as it is.
        if (reading.isStabilized)
            changed.settled = true;
        setActiveWeighIn(changed);
        scheduleSettle(reading.weightKg);
        return;
    }
    if (m_sessionDismissed)
        return;
    ActiveWeighIn weighIn;
    weighIn.id = QUuid::createUuid();
    weighIn.weightKg = reading.weightKg;
    weighIn.isStabilized = reading.isStabilized;
    weighIn.settled = reading.isStabilized;
    // A scale that is not in the list leaves the label unset.
    for (const UserScale& scale : m_services.scales->scales()) {
        if (scale.id == scaleID) {
            weighIn.scaleLabel = scale.label;
            break;
        }
    }
    setActiveWeighIn(weighIn);
    m_lastStableKg.reset();
    scheduleSettle(reading.weightKg);
}

// Restarts the wait only when the weight moves away from the reference. With 70.00 as reference,
// 70.04 lets the timer run on, while 70.07 becomes the new reference and starts another 3 s. Small
// steps are measured against the reference, not against each other, so a slow drift still restarts
// it.
void ScaleSyncCoordinator::scheduleSettle(double weightKg) {
    if (m_lastStableKg && std::abs(*m_lastStableKg - weightKg) < 0.05 && m_settleTask)
        return;
    m_lastStableKg = weightKg;
    cancelSettle();
    QPointer<ScaleSyncCoordinator> self(this);
    m_settleTask = m_services.scheduler->schedule(settleDelayMs, [self] {
        if (self)
            self->settleByInactivity();
    });
}

void ScaleSyncCoordinator::cancelSettle() {
    if (m_settleTask)
        m_services.scheduler->cancel(*m_settleTask);
    m_settleTask.reset();
}

// Leaves isStabilized false, since the scale itself never said so; settled alone is enough for
// Save.
void ScaleSyncCoordinator::settleByInactivity() {
    if (!m_activeWeighIn || m_activeWeighIn->saved || m_activeWeighIn->settled)
        return;
    ActiveWeighIn changed = *m_activeWeighIn;
    changed.settled = true;
    setActiveWeighIn(changed);
    qCInfo(lcScaleSync) << "weigh-in settled by inactivity — Save enabled";
}

void ScaleSyncCoordinator::saveActiveWeighIn() {
    if (!m_activeWeighIn || !(m_activeWeighIn->isStabilized || m_activeWeighIn->settled) ||
        m_activeWeighIn->saved || !m_candidate)
        return;
    // Copied because queueWeighIn emits signals, and a listener that dismisses the session would
    // reset the member. The check for an active weigh-in is repeated afterwards for the same
    // reason.
    const Candidate candidate = *m_candidate;
    queueWeighIn(candidate.reading, candidate.scaleID);
    if (m_activeWeighIn) {
        ActiveWeighIn saved = *m_activeWeighIn;
        saved.saved = true;
        setActiveWeighIn(saved);
    }
    cancelSettle();
}

void ScaleSyncCoordinator::queueWeighIn(const ScaleReading& reading, const QString& scaleID) {
    QList<PendingWeighIn> outbox = m_services.local->loadOutbox();
    PendingWeighIn weighIn;
    // This id is made once and stored, so each upload attempt for the weigh-in carries the same
    // one.
    weighIn.id = QUuid::createUuid();
    weighIn.weightKg = reading.weightKg;
    if (reading.body)
        weighIn.impedanceOhms = reading.body->impedanceOhms;
    weighIn.scaleId = scaleID;
    weighIn.takenAt = reading.takenAt;
    outbox.append(weighIn);
    // Stored before the upload starts, so a failed upload or a quit does not lose it.
    m_services.local->saveOutbox(outbox);
    setPendingCount(int(outbox.size()));
    m_lastLoggedKg = reading.weightKg;
    bumpLoggedTick();
    qCInfo(lcScaleSync).noquote()
        << QStringLiteral("saved scale weigh-in %1kg (queued)").arg(reading.weightKg, 0, 'f', 6);
    startFlush();
}

void ScaleSyncCoordinator::dismissSession() {
    setActiveWeighIn(std::nullopt);
    m_candidate.reset();
    cancelSettle();
    m_lastStableKg.reset();
    // Without this flag the next reading of the same step-on would open the weigh-in again.
    m_sessionDismissed = true;
}

void ScaleSyncCoordinator::forgetAccount() {
    // A pass waiting on the network compares this count when it resumes and stops on a difference.
    ++m_account;
    setActiveWeighIn(std::nullopt);
    m_candidate.reset();
    cancelSettle();
    m_lastStableKg.reset();
    m_sessionDismissed = false;
    m_lastLoggedKg.reset();
    // The next account's passes need not wait for the one that is ending.
    m_isFlushing = false;
    setPendingCount(int(m_services.local->loadOutbox().size()));
}

void ScaleSyncCoordinator::startFlush() {
    // Runs on; the pass owns itself and ends with the coordinator.
    flush();
}

OwnedTask ScaleSyncCoordinator::flush() {
    if (m_isFlushing)
        co_return;
    m_isFlushing = true;
    // Checked after each co_await. The returns on a mismatch leave m_isFlushing alone:
    // forgetAccount has cleared it already, and a pass of the next account may have set it again.
    const quint64 account = m_account;
    const ScalesStore::Mapping mapping = co_await m_services.scales->syncLocalScales();
    // Signed out meanwhile: the outbox is the next account's.
    if (account != m_account)
        co_return;

    QList<PendingWeighIn> queue = m_services.local->loadOutbox();
    // Replaces scale ids that have an entry in the mapping and keeps the others. It is stored at
    // once, so a failed upload does not lose the new ids.
    if (!mapping.isEmpty()) {
        for (PendingWeighIn& weighIn : queue)
            weighIn.scaleId = mapping.value(weighIn.scaleId, weighIn.scaleId);
        m_services.local->saveOutbox(queue);
    }
    if (queue.isEmpty()) {
        setPendingCount(0);
        m_isFlushing = false;
        co_return;
    }

    int uploaded = 0;
    QList<PendingWeighIn> remaining;
    for (const PendingWeighIn& weighIn : std::as_const(queue)) {
        LogWeightBody body;
        body.weightKg = weighIn.weightKg;
        body.loggedAt = LogWeightBody::utcTimestamp(weighIn.takenAt);
        body.source = QStringLiteral("ble_scale");
        // A weigh-in whose scale still has a local id is sent without any scale id.
        if (!isLocalScaleId(weighIn.scaleId))
            body.scaleId = weighIn.scaleId;
        if (weighIn.impedanceOhms)
            body.bodyComposition = LogWeightBodyComposition{*weighIn.impedanceOhms};
        bool accepted = false;
        try {
            const ToolEnvelope<LogWeightResponse> envelope = co_await m_services.api->request(
                Endpoints::logWeightFromScale(body, weighIn.id.toString(QUuid::WithoutBraces)),
                this);
            // An error in the reply counts like a thrown exception: the weigh-in stays queued and
            // the pass goes on to the next.
            accepted = !envelope.error.has_value();
        } catch (const std::exception&) {
            accepted = false;
        }
        // Signed out meanwhile: the rest of the queue belongs to that
        // account, and what failed must not reach the next one's outbox.
        if (account != m_account)
            co_return;
        if (accepted) {
            ++uploaded;
            // Out of the stored outbox at once: a quit or a crash later in
            // the pass must not send this weigh-in again.
            QList<PendingWeighIn> stored = m_services.local->loadOutbox();
            // Removal is by id from a freshly loaded list, so a weigh-in saved during the request
            // survives.
            stored.removeIf([&](const PendingWeighIn& sent) { return sent.id == weighIn.id; });
            m_services.local->saveOutbox(stored);
            setPendingCount(int(stored.size()));
        } else {
            remaining.append(weighIn);
        }
    }

    // What failed, followed by whatever was saved while the pass waited on
    // the network: only the uploaded records leave the stored outbox.
    QList<PendingWeighIn> kept = remaining;
    // If the pass took A, B and C, only B failed and D was saved meanwhile, the outbox becomes B,
    // D. D waits for a later pass, because its own flush call returned at once.
    QList<QUuid> passIds;
    for (const PendingWeighIn& weighIn : std::as_const(queue))
        passIds.append(weighIn.id);
    for (const PendingWeighIn& weighIn : m_services.local->loadOutbox()) {
        if (!passIds.contains(weighIn.id))
            kept.append(weighIn);
    }
    m_services.local->saveOutbox(kept);
    setPendingCount(int(kept.size()));
    // One bump covers the whole pass, and a pass that uploaded nothing causes none.
    if (uploaded >= 1) {
        m_services.mutations->bump();
        bumpLoggedTick();
    }
    qCInfo(lcScaleSync).noquote() << QStringLiteral("flush: uploaded %1, %2 still queued")
                                         .arg(uploaded)
                                         .arg(remaining.size());
    m_isFlushing = false;
}
