/*
 * Follows one mouse drag and turns it into a row offset, haptic requests and a final decision.
 * press starts afresh, move updates the state and release reports the outcome. A rejected drag
 * stays rejected until the next press.
 */
#include "chat/views/SwipeToReply.h"

#include <QtMath>

#include <algorithm>

qreal SwipeToReply::offset(qreal dx) {
    const qreal x = std::max<qreal>(0, dx);
    // Past the ceiling the row moves a third as fast: 126 gives 96 + 30 / 3 = 106.
    return x > softCeiling ? softCeiling + (x - softCeiling) / 3 : x;
}

void SwipeToReply::press(QPointF at) {
    m_start = at;
    m_pressed = true;
    m_active = false;
    m_failed = false;
    m_past = false;
    m_offset = 0;
}

SwipeToReply::Haptic SwipeToReply::move(QPointF at) {
    if (!m_pressed || m_failed)
        return Haptic::none;
    const qreal dx = at.x() - m_start.x();
    const qreal dy = at.y() - m_start.y();
    if (!m_active) {
        // Scrolling or a leftward drag: the row lets go.
        if ((qAbs(dy) >= 4 && qAbs(dx) <= qAbs(dy)) || dx <= -6) {
            m_failed = true;
            return Haptic::none;
        }
        if (dx <= 0)
            return Haptic::none;
        m_active = true;
    }
    m_offset = offset(dx);
    const bool past = m_offset >= threshold;
    if (past == m_past)
        return Haptic::none;
    m_past = past;
    return past ? Haptic::crossed : Haptic::back;
}

bool SwipeToReply::release() {
    // Must be worked out before the flags below are cleared.
    const bool trigger = m_active && !m_failed && m_past;
    m_pressed = false;
    m_active = false;
    m_past = false;
    m_offset = 0;
    return trigger;
}
