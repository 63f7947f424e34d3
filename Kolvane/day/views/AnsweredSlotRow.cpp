#include "day/views/AnsweredSlotRow.h"

#include "day/views/DayPainting.h"
#include "day/views/SlotRowButtonStyle.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QPainter>

QString AnsweredSlotRow::stateText(const Fields& fields) {
    QString text = fields.slot.state == DaySlotState::skipped ? tr("Skipped") : tr("Done");
    if (fields.detail)
        text += QStringLiteral(" \u00b7 ") + *fields.detail;
    if (fields.completion && fields.completion->kind == DayCheckupCompletion::Kind::partial)
        text += QStringLiteral(" \u00b7 %1/%2")
                    .arg(fields.completion->filled)
                    .arg(fields.completion->expected);
    return text;
}

AnsweredSlotRow::AnsweredSlotRow(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
    , m_fields(std::move(fields)) {
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(m_fields.slot.name + QStringLiteral(", ") + stateText(m_fields));
    Appearance::current().followColorScheme(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_fields.onTap)
            m_fields.onTap();
    });
}

void AnsweredSlotRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SlotRowButtonStyle::paintBackground(painter, *this);
    const QRectF area = QRectF(rect()).adjusted(16, 0, -16, 0);
    const bool done = m_fields.slot.state != DaySlotState::skipped;
    if (done)
        DayPainting::checkmark(painter, QRectF(area.left(), area.center().y() - 6, 12, 12),
                               PulsePalette::color(PulseColor::PulseGood), 2);
    else
        DayPainting::chevron(painter, QPointF(area.left() + 6, area.center().y()), 8,
                             PulsePalette::color(PulseColor::PulseInkQuiet), -90);
    painter.setFont(PulseFont::makeSystem(15, QFont::Medium));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
    const QRectF text = area.adjusted(22, 0, 0, 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, m_fields.slot.name);
    painter.setFont(
        PulseFont::makeSystemVariant(12, QFont::Medium, PulseFont::Variant::monospaced));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkQuiet));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignRight, stateText(m_fields));
}
