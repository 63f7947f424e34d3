#pragma once

#include <QPointF>

// The swipe that stages a reply to a row: the row follows a rightward drag,
// resists past the soft ceiling, and triggers once on release past the
// threshold. A drag that starts vertical or leftward is not a swipe. Mouse
// events drive it (trackpad swipes are not mapped).
class SwipeToReply {
public:
    static constexpr qreal threshold = 56;
    static constexpr qreal softCeiling = 96;

    enum class Haptic {
        none,
        crossed, // medium: past the threshold
        back     // light: back under it
    };

    // The row's offset for a drag of `dx`.
    static qreal offset(qreal dx);

    void press(QPointF at);
    // The haptic this move asks for.
    Haptic move(QPointF at);
    // Whether the release triggers the reply.
    bool release();

    bool active() const { return m_active; }
    bool failed() const { return m_failed; }
    qreal currentOffset() const { return m_offset; }

private:
    QPointF m_start;
    bool m_pressed = false;
    bool m_active = false;
    bool m_failed = false;
    bool m_past = false;
    qreal m_offset = 0;
};
