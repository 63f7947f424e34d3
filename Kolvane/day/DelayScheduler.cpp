/*
 * Runs delayed tasks in two ways: on real timers, or on a manual clock that advance() moves. Both
 * hand out increasing tickets and forget a task before running it, so a task may schedule another
 * or cancel its own ticket.
 */
#include "day/DelayScheduler.h"

#include <QTimer>

#include <limits>

TimerScheduler::TimerScheduler() = default;

TimerScheduler::~TimerScheduler() = default;

DelayScheduler::Ticket TimerScheduler::schedule(qint64 milliseconds, std::function<void()> task) {
    const Ticket ticket = m_next++;
    // Owned by m_owner, so destroying the scheduler deletes the waiting timers and their tasks
    // never run.
    auto* timer = new QTimer(&m_owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, ticket, timer, task = std::move(task)] {
        m_timers.remove(ticket);
        // Deferred because this lambda belongs to the timer; deleting it at once would destroy the
        // captured task before it is called.
        timer->deleteLater();
        task();
    });
    m_timers.insert(ticket, timer);
    // QTimer takes an int: -5 becomes 0, and 3000000000 is cut to 2147483647.
    timer->start(int(qBound(qint64(0), milliseconds, qint64(std::numeric_limits<int>::max()))));
    return ticket;
}

void TimerScheduler::cancel(Ticket ticket) {
    if (QTimer* timer = m_timers.take(ticket)) {
        timer->stop();
        timer->deleteLater();
    }
}

DelayScheduler::Ticket ManualScheduler::schedule(qint64 milliseconds, std::function<void()> task) {
    const Ticket ticket = m_next++;
    m_tasks.emplace(ticket, Task{m_clock.now().addMSecs(milliseconds), std::move(task)});
    return ticket;
}

void ManualScheduler::cancel(Ticket ticket) {
    m_tasks.erase(ticket);
}

void ManualScheduler::advance(qint64 milliseconds) {
    const QDateTime end = m_clock.now().addMSecs(milliseconds);
    // Searches afresh each round because a task may add or cancel others. With the clock at 0 and
    // tasks due at 100 and 300, advance(200) runs the first at 100 and leaves the clock at 200. On
    // equal times the strict comparison keeps the lower ticket, the one scheduled first.
    for (;;) {
        auto next = m_tasks.end();
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
            if (it->second.due <= end &&
                (next == m_tasks.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_tasks.end())
            break;
        Task task = std::move(next->second);
        m_tasks.erase(next);
        // A task scheduled with a zero or negative delay is already due; the clock must not go
        // back for it.
        if (task.due > m_clock.now())
            m_clock.set(task.due);
        task.run();
    }
    m_clock.set(end);
}
