#include "voice/views/IndicatorLayer.h"

#include <QEvent>
#include <QRegion>

IndicatorLayer::IndicatorLayer(QWidget* control, Placement placement, QWidget* parent)
    : QWidget(parent)
    , m_control(control)
    , m_placement(placement) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    m_control->setParent(this);
    m_control->installEventFilter(this);
    hide();
}

void IndicatorLayer::setShown(bool shown) {
    setVisible(shown);
    if (shown) {
        place();
        raise();
    }
}

void IndicatorLayer::place() {
    const QSize size = m_control->sizeHint();
    // A control's contents margins are room for what it draws around itself
    // (a ring, a shadow): the distances are measured to what lies inside.
    const QMargins room = m_control->contentsMargins();
    QPoint at;
    switch (m_placement) {
    case Placement::topCenter:
        at = {(width() - size.width()) / 2, 4 - room.top()};
        break;
    case Placement::bottomLeading:
        at = {16 - room.left(), height() - 24 - size.height() + room.bottom()};
        break;
    }
    m_control->setGeometry(QRect(at, size));
    // Input outside the control goes to what lies below.
    setMask(QRegion(m_control->geometry()));
}

void IndicatorLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool IndicatorLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_control && event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::eventFilter(watched, event);
}
