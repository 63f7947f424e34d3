#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// What the drawer's history store needs of the reminder scheduler: after each
// load of the threads, whether today has an open plan, so that the scheduler
// plans or withdraws its nudge for it.
class ChatHistoryReminders {
public:
    virtual ~ChatHistoryReminders() = default;

    virtual QCoro::Task<> syncOpenPlanNudge(bool hasOpenPlan, QString dayKey) = 0;
};
