#pragma once

#include "day/DayStreak.h"
#include "day/DelayScheduler.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

class UserDefaults;

// The settled day's card: its texts, and the once-per-day acknowledgement
// (a success haptic and, unless motion is reduced, a short particle burst)
// remembered under "dayComplete_<day key>" in the user's defaults.
class DayCompleteModel : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 celebrationMs = 1400;

    DayCompleteModel(UserDefaults* defaults, DelayScheduler* scheduler, QObject* parent = nullptr);
    ~DayCompleteModel() override;

    static QString defaultsKey(const QString& date);
    static QString targetsSentence(bool targetsHit);
    // "Day settled. 5 in a row. Targets hit today."
    static QString accessibleLabel(qint64 streak, bool targetsHit);

    bool celebrate() const { return m_celebrate; }

    // Run each time the card comes on screen for `date`. The first time for a
    // day it writes the key, plays the haptic and, without reduced motion,
    // celebrates for 1.4 s; afterwards, also after a relaunch, nothing.
    void appeared(const QString& date, bool reduceMotion);

signals:
    void celebrateChanged(bool celebrate);

private:
    void setCelebrate(bool celebrate);

    UserDefaults* m_defaults;
    DelayScheduler* m_scheduler;
    bool m_celebrate = false;
    std::optional<DelayScheduler::Ticket> m_ticket;
};
