#include "chat/views/MicPermissionDeniedBar.h"

#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

MicPermissionDeniedBar::MicPermissionDeniedBar(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap)) {
    setAccessibleName(tr("Microphone access needed. Tap to open Settings."));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString MicPermissionDeniedBar::text() {
    return tr("Microphone access needed for voice logging.");
}

QSize MicPermissionDeniedBar::sizeHint() const {
    return {320, 40};
}

void MicPermissionDeniedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
    painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
    painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
    painter.drawRoundedRect(r, 12, 12);
    const QColor ink = PulsePalette::color(PulseColor::PulseBad);
    // A microphone struck through.
    const QPointF c(r.left() + 20, r.center().y());
    painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(c.x() - 3, c.y() - 8, 6, 10), 3, 3);
    painter.drawArc(QRectF(c.x() - 6, c.y() - 4, 12, 9), 200 * 16, 140 * 16);
    painter.drawLine(c + QPointF(-7, -8), c + QPointF(7, 7));
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    painter.setFont(PulseFont::makeSystem(13, QFont::DemiBold));
    const QRectF textRect = r.adjusted(36, 0, -28, 0);
    painter.drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, int(textRect.width())));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
    painter.drawText(QRectF(r.right() - 24, r.top(), 16, r.height()), Qt::AlignCenter,
                     QStringLiteral("›"));
}

void MicPermissionDeniedBar::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void MicPermissionDeniedBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onTap)
        m_onTap();
}
