#include "net/RestMutationSignal.h"

#include <QCoreApplication>
#include <QThread>

RestMutationSignal& RestMutationSignal::shared() {
    static RestMutationSignal* const instance = [] {
        auto* signal = new RestMutationSignal;
        // Whoever asks first, the counter belongs to the GUI thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            signal->moveToThread(app->thread());
        return signal;
    }();
    return *instance;
}

void RestMutationSignal::setTick(qint64 tick) {
    if (tick == m_tick)
        return;
    m_tick = tick;
    emit tickChanged(m_tick);
}

void RestMutationSignal::bump() {
    setTick(m_tick + 1);
}
