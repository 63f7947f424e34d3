/*
 * Acknowledges a settled day once. appeared() checks the day's flag in the defaults, sets it,
 * plays the haptic and raises the celebrate flag, which a scheduled callback lowers again. The
 * ticket stands for that pending callback and is shared by appeared(), the callback and the
 * destructor.
 */
#include "day/DayCompleteModel.h"

#include "platform/Haptics.h"
#include "platform/UserDefaults.h"

DayCompleteModel::DayCompleteModel(UserDefaults* defaults, DelayScheduler* scheduler,
                                   QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_scheduler(scheduler) {}

DayCompleteModel::~DayCompleteModel() {
    // The callback captures this, so a pending one must not outlive the model; the scheduler has
    // to live at least as long as the model.
    if (m_ticket)
        m_scheduler->cancel(*m_ticket);
}

QString DayCompleteModel::defaultsKey(const QString& date) {
    return QStringLiteral("dayComplete_") + date;
}

QString DayCompleteModel::targetsSentence(bool targetsHit) {
    return targetsHit ? QStringLiteral("Targets hit today.")
                      : QStringLiteral("Targets were a bit off today. That is fine.");
}

QString DayCompleteModel::accessibleLabel(qint64 streak, bool targetsHit) {
    if (streak >= 1)
        return tr("Day settled. %1 in a row. %2").arg(streak).arg(targetsSentence(targetsHit));
    return tr("Day settled. %1").arg(targetsSentence(targetsHit));
}

void DayCompleteModel::appeared(const QString& date, bool reduceMotion) {
    const QString key = defaultsKey(date);
    if (m_defaults->boolValue(key).value_or(false))
        return;
    // Written before the reduced-motion exit, so a day first seen with reduced motion does not
    // celebrate later.
    m_defaults->setBool(key, true);
    Haptics::notification(HapticNotificationType::success);
    if (reduceMotion)
        return;
    setCelebrate(true);
    // Another day can appear within the 1400 ms; an old callback left running would end the new
    // celebration early.
    if (m_ticket)
        m_scheduler->cancel(*m_ticket);
    m_ticket = m_scheduler->schedule(celebrationMs, [this] {
        m_ticket.reset();
        setCelebrate(false);
    });
}

void DayCompleteModel::setCelebrate(bool celebrate) {
    if (m_celebrate == celebrate)
        return;
    m_celebrate = celebrate;
    emit celebrateChanged(celebrate);
}
