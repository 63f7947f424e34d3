#include "day/views/CatchUpBannerView.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"

#include <QPainter>

QString CatchUpBannerView::text(int count) {
    return count == 1 ? tr("1 slot waits for an answer")
                      : tr("%1 slots wait for an answer").arg(count);
}

CatchUpBannerView::CatchUpBannerView(Fields fields, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("CatchUpBannerView"));
    setMinimumHeight(40);
    setCursor(Qt::PointingHandCursor);
    Appearance::current().followColorScheme(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_fields.onTap)
            m_fields.onTap();
    });
    setFields(std::move(fields));
}

void CatchUpBannerView::setFields(Fields fields) {
    m_fields = std::move(fields);
    setAccessibleName(text(m_fields.count));
    update();
}

void CatchUpBannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area = QRectF(rect()).adjusted(14, 4, -14, -4);
    DayPainting::card(painter, area, 12, ThemedColor(PulseColor::PulseBlue, 0.12),
                      ThemedColor(PulseColor::PulseBlue, 0.3));
    painter.setFont(PulseFont::makeSystem(14, QFont::DemiBold));
    painter.setPen(PulsePalette::color(PulseColor::PulseBlue));
    painter.drawText(area.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     text(m_fields.count));
    DayPainting::chevron(painter, QPointF(area.right() - 14, area.center().y()), 8,
                         PulsePalette::color(PulseColor::PulseBlue), -90);
}
