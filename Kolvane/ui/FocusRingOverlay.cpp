#include "ui/FocusRingOverlay.h"

#include "ui/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int outset = 3;

// What covers `widget` in its window: the widgets stacked above it or above
// one of its ancestors (a drawer, a veil, a sheet's scrim), in window
// coordinates. A layer that lets every click through covers nothing, and
// neither does a neighbour laid out beside it that overlaps only the ring
// around it (the next row of a column).
QRegion coveredAbove(const QWidget* widget, const QWidget* ring) {
    const QWidget* window = widget->window();
    QRegion covered;
    for (const QWidget* at = widget; at && at != window; at = at->parentWidget()) {
        const QObjectList& siblings = at->parentWidget()->children();
        const QRect atRect(at->mapTo(window, QPoint(0, 0)), at->size());
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(at)) + 1; i < siblings.size();
             ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings.at(i));
            if (!above || above == ring || above->isWindow() || !above->isVisible() ||
                above->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            const QRect aboveRect(above->mapTo(window, QPoint(0, 0)), above->size());
            if (aboveRect.intersects(atRect))
                covered += aboveRect;
        }
    }
    return covered;
}

// The part of `widget` its ancestors leave in view, in its window.
QRect inView(const QWidget* widget) {
    const QWidget* window = widget->window();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        shown &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    return shown;
}

class Ring : public QWidget {
public:
    explicit Ring(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 8);
    }
};

} // namespace

FocusRingOverlay::FocusRingOverlay(QObject* parent)
    : QObject(parent) {
    // Scrolling moves a control without telling it: follow it while shown.
    m_follow.setInterval(100);
    connect(&m_follow, &QTimer::timeout, this, &FocusRingOverlay::place);
}

FocusRingOverlay::~FocusRingOverlay() {
    delete m_ring.data();
}

QWidget* FocusRingOverlay::target() const {
    return m_target;
}

QWidget* FocusRingOverlay::ring() const {
    return m_ring;
}

bool FocusRingOverlay::isDrawnAround(const QWidget* widget) const {
    return widget && m_target == widget && m_ring && m_ring->isVisible();
}

void FocusRingOverlay::reveal(QWidget* widget) {
    if (widget && widget->hasFocus())
        show(widget);
}

bool FocusRingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        m_keyMove.note(this, event);
    } else if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The window gives a Tab reason also when it moves the focus off a
        // control that went away: only the user's own key shows the ring.
        const bool tabbed = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) &&
                            m_keyMove.active();
        if (tabbed || reason == Qt::ShortcutFocusReason) {
            // Only the control that holds the focus: not a container told of
            // it on the way.
            if (widget == QApplication::focusWidget())
                show(widget);
        } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            hide();
    } else if (event->type() == QEvent::MouseButtonPress && m_target) {
        // The user went over to the mouse (a click on the control that has
        // the focus moves none): the ring goes.
        hide();
    } else if (event->type() == QEvent::FocusOut && watched == m_target) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            hide();
    } else if (watched == m_target &&
               (event->type() == QEvent::Hide || event->type() == QEvent::Move ||
                event->type() == QEvent::Resize)) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

void FocusRingOverlay::show(QWidget* target) {
    if (m_target != target) {
        if (m_target) {
            m_target->removeEventFilter(this);
            FocusRing::setShown(m_target, false);
        }
        m_target = target;
    }
    FocusRing::setShown(target, true);
    if (!m_ring || m_ring->parentWidget() != target->window()) {
        delete m_ring.data();
        m_ring = new Ring(target->window());
    }
    place();
    m_follow.start();
}

void FocusRingOverlay::hide() {
    FocusRing::setShown(m_target, false);
    m_target = nullptr;
    m_follow.stop();
    if (m_ring)
        m_ring->hide();
}

void FocusRingOverlay::place() {
    if (!m_ring)
        return;
    // A control scrolled out of its viewport, or of no size, shows no ring.
    if (!m_target || !m_target->isVisible() || m_target->window() != m_ring->parentWidget() ||
        inView(m_target).isEmpty()) {
        m_ring->hide();
        return;
    }
    const QPoint topLeft = m_target->mapTo(m_target->window(), QPoint(0, 0));
    const QRect around =
        QRect(topLeft, m_target->size()).adjusted(-outset, -outset, outset, outset);
    // Over what lies above the control, the ring is not drawn either.
    const QRegion shown = QRegion(around) - coveredAbove(m_target, m_ring);
    if (shown.isEmpty()) {
        m_ring->hide();
        return;
    }
    if (m_ring->geometry() != around)
        m_ring->setGeometry(around);
    const QRegion mask = shown == QRegion(around) ? QRegion() : shown.translated(-around.topLeft());
    if (m_ring->mask() != mask) {
        if (mask.isEmpty())
            m_ring->clearMask();
        else
            m_ring->setMask(mask);
    }
    m_ring->raise();
    m_ring->show();
}
