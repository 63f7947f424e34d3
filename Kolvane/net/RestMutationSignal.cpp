/*
 * Stores the new tick before emitting, so slots that read it back see the new value.
 */
#include "net/RestMutationSignal.h"

void RestMutationSignal::setTick(qint64 tick) {
    if (tick == m_tick)
        return;
    m_tick = tick;
    emit tickChanged(m_tick);
}

void RestMutationSignal::bump() {
    setTick(m_tick + 1);
}
