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
};
