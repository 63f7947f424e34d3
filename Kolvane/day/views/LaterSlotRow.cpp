/*
 * Paints one day slot as a clickable row and gives it a name for screen readers. The static
 * derive() turns the fields into a Display holding the texts. The constructor reads it once for
 * the accessible name and description, and paintEvent() derives it anew for each paint. A click
 * leaves the row as tapped().
 */
#include "day/views/LaterSlotRow.h"

#include "day/views/DayPainting.h"
#include "day/views/SlotRowButtonStyle.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetricsF>
#include <QPainter>

LaterSlotRow::Display LaterSlotRow::derive(const Fields& fields) {
    Display display;
    display.name = fields.slot.name;
    display.time = fields.slot.usualTime;
    QString label = fields.slot.name;
    // Energy and time are both optional. "Dinner" with 640 and "19:30" reads "Dinner, 640 kcal at
    // 19:30"; without the energy it reads "Dinner at 19:30".
    if (fields.mealKcal) {
        display.kcal = QString::number(*fields.mealKcal) + QStringLiteral(" kcal");
        label += QStringLiteral(", ") + *display.kcal;
    }
    if (fields.slot.usualTime)
        label += QStringLiteral(" at ") + *fields.slot.usualTime;
    display.accessibleName = label;
    display.accessibleDescription = tr("Opens this slot.");
    return display;
}

LaterSlotRow::LaterSlotRow(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
    , m_fields(std::move(fields)) {
    setMinimumHeight(52);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    Appearance::current().followColorScheme(this);
    const Display shown = display();
    setAccessibleName(shown.accessibleName);
    setAccessibleDescription(shown.accessibleDescription);
    connect(this, &QAbstractButton::clicked, this, &LaterSlotRow::tapped);
}

void LaterSlotRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SlotRowButtonStyle::paintBackground(painter, *this);
    const Display shown = display();
    const QRectF area = QRectF(rect()).adjusted(16, 0, -16, 0);
    const QColor quiet = PulsePalette::color(PulseColor::PulseInkQuiet);
    DayPainting::chevron(painter, QPointF(area.right() - 6, area.center().y()), 9, quiet, -90);
    // The right edge still free for text; the 24 px before it are kept for the chevron.
    qreal trailing = area.right() - 24;
    const QFont small =
        PulseFont::makeSystemVariant(13, QFont::Medium, PulseFont::Variant::monospaced);
    painter.setFont(small);
    painter.setPen(quiet);
    // Laid out from right to left, so the time stands outermost and the energy to its left. A
    // missing part takes no room.
    for (const auto& part : {shown.time, shown.kcal}) {
        if (!part)
            continue;
        const qreal width = QFontMetricsF(small).horizontalAdvance(*part);
        painter.drawText(QRectF(trailing - width, area.top(), width, area.height()),
                         Qt::AlignVCenter | Qt::AlignRight, *part);
        trailing -= width + 12;
    }
    const QFont nameFont = PulseFont::makeSystem(16, QFont::Medium);
    // The name gets the rest. In a row 320 wide, trailing starts at 280; a time 40 wide moves it
    // to 228, which leaves 228 - 8 - 16 = 204. The clamp keeps the width from going negative in a
    // narrow row.
    const QRectF nameRect(area.left(), area.top(), qMax<qreal>(0, trailing - 8 - area.left()),
                          area.height());
    painter.setFont(nameFont);
    painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
    painter.drawText(
        nameRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(nameFont).elidedText(shown.name, Qt::ElideRight, nameRect.width()));
}
