/*
 * Draws a clickable strip that tells how many slots are waiting and invites the user to catch up.
 * The count arrives through setFields(), which the constructor uses too, so the accessible name
 * and the painted text change together. paintEvent() places the symbol and the count from the left
 * edge and the action from the right edge. A click is passed on as tapped().
 */
#include "day/views/CatchUpBannerView.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"

#include <QPainter>

QString CatchUpBannerView::text(int count) {
    // Anything but 1 takes the plural, so a count of 0 reads "0 slots waiting".
    return count == 1 ? tr("1 slot waiting") : tr("%1 slots waiting").arg(count);
}

CatchUpBannerView::CatchUpBannerView(Fields fields, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("CatchUpBannerView"));
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(tr("Opens catch up to settle the day"));
    Appearance::current().followColorScheme(this);
    connect(this, &QAbstractButton::clicked, this, &CatchUpBannerView::tapped);
    setFields(std::move(fields));
}

void CatchUpBannerView::setFields(Fields fields) {
    m_fields = std::move(fields);
    // The same choice as in text(). The two have to stay in step, or a screen reader would
    // announce something other than what the strip shows.
    setAccessibleName(m_fields.count == 1 ? tr("1 slot waiting")
                                          : tr("%1 slots waiting").arg(m_fields.count));
    update();
}

void CatchUpBannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseBlueBg));
    const QColor blue = PulsePalette::color(PulseColor::PulseBlue);
    const qreal middle = height() / 2.0;
    qreal x = 14;
    // The clock-and-arrow symbol: a clock face with a turning arrow head.
    painter.setPen(QPen(blue, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF face(x, middle - 7, 14, 14);
    // Starts at 30 degrees and sweeps 300 counter-clockwise, which leaves a gap of 60 degrees
    // centred on three o'clock; the arrow stroke below crosses the upper end.
    painter.drawArc(face, 30 * 16, 300 * 16);
    painter.drawLine(face.center(), face.center() + QPointF(0, -4));
    painter.drawLine(face.center(), face.center() + QPointF(3, 0));
    painter.drawLine(QPointF(face.right() - 1, face.top() + 2),
                     QPointF(face.right() + 1, face.top() + 5));
    x += 14 + 8;
    painter.setFont(PulseFont::regular14());
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    const QString count = text(m_fields.count);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, count);
    // "Catch up" and the chevron on the trailing edge.
    const qreal chevronRight = width() - 14;
    DayPainting::chevron(painter, QPointF(chevronRight - 4, middle), 7, blue, -90);
    painter.setFont(PulseFont::heavy14());
    painter.setPen(blue);
    const QString action = tr("Catch up");
    const qreal actionWidth = QFontMetricsF(painter.font()).horizontalAdvance(action);
    // In a strip 300 wide chevronRight is 286, so the measured text ends at 270. The box is one
    // unit wider, which does not move the text because it is left-aligned.
    painter.drawText(QRectF(chevronRight - 8 - 8 - actionWidth, 0, actionWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, action);
}
