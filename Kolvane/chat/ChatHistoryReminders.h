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

    // The scheduler of the app, once one has installed itself; none before.
    static ChatHistoryReminders* shared() { return s_shared; }
    static void setShared(ChatHistoryReminders* reminders) { s_shared = reminders; }

private:
    static inline ChatHistoryReminders* s_shared = nullptr;
};
