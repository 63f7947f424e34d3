/*
 * Maps each coach mark step to the object it points at, without owning that object. publish() sets
 * an entry, withdraw() removes an object from every step, and the destroyed signal drops entries
 * by itself; changed() follows when the map changes.
 */
#include "day/CoachMarkAnchors.h"

QString toString(CoachMarkStep step) {
    switch (step) {
    case CoachMarkStep::dailyPlanAfterFirstLog:
        return QStringLiteral("dailyPlanAfterFirstLog");
    }
    // Reached only for a value outside the named steps. A new step needs its text here and in
    // coachMarkStepFromString().
    return {};
}

std::optional<CoachMarkStep> coachMarkStepFromString(const QString& text) {
    if (text == QLatin1String("dailyPlanAfterFirstLog"))
        return CoachMarkStep::dailyPlanAfterFirstLog;
    return std::nullopt;
}

void CoachMarkAnchors::publish(CoachMarkStep step, QObject* target) {
    if (!target)
        return;
    // A repeated publish is silent. A missing step yields null, which cannot match because target
    // is not null here.
    if (m_targets.value(step) == target)
        return;
    // Must be worked out before the insert, or the target would find itself in the map and never
    // be watched.
    bool watched = false;
    for (const QPointer<QObject>& known : std::as_const(m_targets))
        watched = watched || known == target;
    m_targets.insert(step, target);
    if (!watched) {
        connect(target, &QObject::destroyed, this, [this] {
            // Its pointers are already cleared: drop the empty entries.
            for (auto it = m_targets.begin(); it != m_targets.end();)
                it = it->isNull() ? m_targets.erase(it) : std::next(it);
            emit changed();
        });
    }
    emit changed();
}

void CoachMarkAnchors::withdraw(QObject* target) {
    // Done first, so a withdrawn object causes no further signal when it is destroyed later.
    if (target)
        disconnect(target, &QObject::destroyed, this, nullptr);
    bool removed = false;
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        if (it->data() == target || it->isNull()) {
            it = m_targets.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        emit changed();
}

QObject* CoachMarkAnchors::target(CoachMarkStep step) const {
    return m_targets.value(step).data();
}

// Looks at the pointers rather than the map's size, so an entry whose object is gone does not
// count.
bool CoachMarkAnchors::isEmpty() const {
    for (const QPointer<QObject>& target : m_targets) {
        if (target)
            return false;
    }
    return true;
}
