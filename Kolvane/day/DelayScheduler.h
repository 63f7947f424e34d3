#pragma once

#include "platform/Clock.h"

#include <QHash>
#include <QObject>

class QTimer;

#include <functional>
#include <map>

// Runs a task once after a delay, on the GUI thread, unless it is cancelled
// first. The screens' toasts and banners take one, so that tests move a
// ManualClock instead of waiting.
class DelayScheduler {
public:
    using Ticket = quint64;

    virtual ~DelayScheduler() = default;
    virtual Ticket schedule(qint64 milliseconds, std::function<void()> task) = 0;
    // Nothing when the task already ran or was cancelled.
    virtual void cancel(Ticket ticket) = 0;
};

// On QTimer, which runs on a monotonic clock.
class TimerScheduler final : public DelayScheduler {
public:
    TimerScheduler();
    ~TimerScheduler() override;
    Ticket schedule(qint64 milliseconds, std::function<void()> task) override;
    void cancel(Ticket ticket) override;

private:
    QObject m_owner; // parent of the timers
    QHash<Ticket, QTimer*> m_timers;
    Ticket m_next = 1;
};

// Tasks run when the test moves the clock past their time (by advance()).
class ManualScheduler final : public DelayScheduler {
public:
    explicit ManualScheduler(ManualClock& clock)
        : m_clock(clock) {}
    Ticket schedule(qint64 milliseconds, std::function<void()> task) override;
    void cancel(Ticket ticket) override;
    // Moves the clock and runs, in time order, every task that became due.
    void advance(qint64 milliseconds);
    int pending() const { return int(m_tasks.size()); }

private:
    struct Task {
        QDateTime due;
        std::function<void()> run;
    };
    ManualClock& m_clock;
    std::map<Ticket, Task> m_tasks;
    Ticket m_next = 1;
};
