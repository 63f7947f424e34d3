#pragma once

#include "day/DelayScheduler.h"

#include <functional>
#include <memory>

// One timer of the chat screen's models (a notice's display time, the
// highlight flash) on the screen's DelayScheduler: restarting it replaces
// the pending expiry, and an expiry that was replaced does nothing.
// Cancels itself when it goes.
class ChatTimer {
public:
    explicit ChatTimer(DelayScheduler* scheduler)
        : m_scheduler(scheduler) {}
    ~ChatTimer() { cancel(); }
    ChatTimer(const ChatTimer&) = delete;
    ChatTimer& operator=(const ChatTimer&) = delete;

    bool isActive() const { return m_ticket != 0; }

    void restart(qint64 ms, std::function<void()> expiry) {
        cancel();
        // The ticket doubles as the timer's generation: an expiry whose
        // ticket is no longer the timer's own was replaced and does nothing.
        auto ticket = std::make_shared<DelayScheduler::Ticket>(0);
        *ticket = m_scheduler->schedule(ms, [this, ticket, expiry = std::move(expiry)] {
            if (m_ticket != *ticket)
                return;
            m_ticket = 0;
            expiry();
        });
        m_ticket = *ticket;
    }

    void cancel() {
        if (m_ticket)
            m_scheduler->cancel(m_ticket);
        m_ticket = 0;
    }

private:
    DelayScheduler* m_scheduler;
    DelayScheduler::Ticket m_ticket = 0;
};
