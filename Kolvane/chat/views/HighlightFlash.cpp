/*
 * Turns the highlighted anchor of a screen's bubbles into an intensity from 0 to 1 that eases in
 * and out, with changed() sent along the way. follow() compares the wanted anchor with the current
 * one and starts a fade, or jumps when motion is reduced.
 */
#include "chat/views/HighlightFlash.h"

#include "chat/ChatScreenModel.h"
#include "ui/Appearance.h"

HighlightFlash::HighlightFlash(ChatScreenModel* screen)
    : QObject(screen)
    , m_screen(screen) {
    setObjectName(QStringLiteral("HighlightFlash"));
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_intensity = v.toReal();
        emit changed();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // The old anchor is kept through the fade-out and replaced only at 0, so the fading
        // intensity still belongs to it.
        if (m_intensity == 0 && m_anchor != m_screen->bubbles().highlightedAnchor()) {
            m_anchor = m_screen->bubbles().highlightedAnchor();
            emit changed();
        }
    });
    connect(&screen->bubbles(), &ChatBubbleActions::highlightChanged, this,
            &HighlightFlash::follow);
    follow();
}

const HighlightFlash* HighlightFlash::of(const QObject* screen) {
    return screen ? screen->findChild<const HighlightFlash*>(QStringLiteral("HighlightFlash"),
                                                             Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void HighlightFlash::follow() {
    const std::optional<QString>& wanted = m_screen->bubbles().highlightedAnchor();
    const bool running = m_animation.state() == QAbstractAnimation::Running;
    const qreal target = wanted ? 1 : 0;
    // Already there or on the way, so a repeated signal does not restart the fade.
    if (wanted == m_anchor &&
        (running ? m_animation.endValue().toReal() == target : m_intensity == target))
        return;
    if (!wanted && !m_anchor)
        return;
    m_animation.stop();
    if (Appearance::current().reduceMotion()) {
        m_anchor = wanted;
        m_intensity = target;
        emit changed();
        return;
    }
    if (wanted) {
        // A new anchor flashes from nothing; the old one simply stops.
        if (wanted != m_anchor)
            m_intensity = 0;
        m_anchor = wanted;
        m_animation.setDuration(fadeInMs);
    } else {
        m_animation.setDuration(fadeOutMs);
    }
    // Starts from the present intensity: the same anchor highlighted again at 0.6 rises from 0.6.
    m_animation.setStartValue(m_intensity);
    m_animation.setEndValue(target);
    m_animation.start();
}
