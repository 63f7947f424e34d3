#pragma once

#include "day/DayState.h"

#include <qcoro/qcorotask.h>

// What the day-state store needs of the reminder scheduler: every fetched day
// is handed over, and the daily reminders are then scheduled again from it.
class DayStateReminders {
public:
    virtual ~DayStateReminders() = default;

    virtual void setLastSeenDayState(const DayState& state) = 0;
    virtual QCoro::Task<> reconcile() = 0;

    // The scheduler of the app, once one has installed itself; none before.
    static DayStateReminders* shared() { return s_shared; }
    static void setShared(DayStateReminders* reminders) { s_shared = reminders; }

private:
    static inline DayStateReminders* s_shared = nullptr;
};
