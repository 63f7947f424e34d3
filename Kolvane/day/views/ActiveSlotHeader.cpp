/*
 * Paints a clickable slot header and supplies its texts for assistive technology. What is shown
 * comes from derive(), which depends on the fields alone; setFields() stores new fields, hands on
 * the accessible texts and asks for a repaint, and paintEvent() derives the display afresh. A
 * click only goes out as tapped: the header does not fold or unfold itself, so its owner has to
 * answer with new fields.
 */
#include "day/views/ActiveSlotHeader.h"

#include "day/views/DayPainting.h"
#include "day/views/SlotRowButtonStyle.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"

#include <QFontMetricsF>
#include <QPainter>

ActiveSlotHeader::Display ActiveSlotHeader::derive(const Fields& fields) {
    Display display;
    display.name = fields.slot.name;
    display.nameFont = fields.expanded ? PulseFont::makeSystem(17, PulseFont::heavy)
                                       : PulseFont::makeSystem(16, QFont::Medium);
    display.nameColor = fields.expanded ? PulseColor::PulseInk : PulseColor::PulseInkSoft;
    display.time = fields.slot.usualTime;
    display.chevronRight = fields.opensModal;
    // A slot that opens a modal stays at 0 because its own symbol already points right; only a
    // folded slot needs the down chevron turned.
    display.chevronDegrees = fields.expanded || fields.opensModal ? 0 : -90;
    display.accessibleName = fields.slot.usualTime
                                 ? tr("%1 at %2").arg(fields.slot.name, *fields.slot.usualTime)
                                 : fields.slot.name;
    // Opening a modal takes precedence over the expanded flag, as the tap then neither folds nor
    // unfolds anything.
    display.accessibleDescription = fields.opensModal ? tr("Opens this checkup.")
                                    : fields.expanded ? tr("Collapses this slot.")
                                                      : tr("Expands this slot.");
    return display;
}

ActiveSlotHeader::ActiveSlotHeader(Fields fields, QWidget* parent)
    : QAbstractButton(parent) {
    setMinimumHeight(52);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    Appearance::current().followColorScheme(this);
    connect(this, &QAbstractButton::clicked, this, &ActiveSlotHeader::tapped);
    setFields(std::move(fields));
}

void ActiveSlotHeader::setFields(Fields fields) {
    m_fields = std::move(fields);
    const Display shown = display();
    setAccessibleName(shown.accessibleName);
    setAccessibleDescription(shown.accessibleDescription);
    update();
}

void ActiveSlotHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SlotRowButtonStyle::paintBackground(painter, *this);
    const Display shown = display();
    QRectF area = QRectF(rect()).adjusted(16, 0, -16, 0);

    // Chevron at the trailing edge.
    const QColor quiet = PulsePalette::color(PulseColor::PulseInkQuiet);
    const QPointF chevronCenter(area.right() - 6, area.center().y());
    // One chevron shape serves both symbols here, so "chevron.right" is drawn with the same -90
    // turn as a folded slot.
    DayPainting::chevron(painter, chevronCenter, 9, quiet,
                         shown.chevronRight ? -90 : shown.chevronDegrees);
    // Laid out from right to left: 12 for the chevron and 12 for the gap. At a width of 320 the
    // area ends at 304, so the time ends at 280; a time 40 wide then leaves 228 as the next edge.
    qreal trailing = area.right() - 12 - 12;

    if (shown.time) {
        const QFont timeFont =
            PulseFont::makeSystemVariant(13, QFont::Medium, PulseFont::Variant::monospaced);
        const qreal width = QFontMetricsF(timeFont).horizontalAdvance(*shown.time);
        painter.setFont(timeFont);
        painter.setPen(quiet);
        painter.drawText(QRectF(trailing - width, area.top(), width, area.height()),
                         Qt::AlignVCenter | Qt::AlignRight, *shown.time);
        trailing -= width + 12;
    }
    // The name gets what is left, 228 - 8 - 16 = 204 in that example. The lower bound of 0 keeps
    // the width from going negative in a very narrow header.
    const QRectF nameRect(area.left(), area.top(), qMax<qreal>(0, trailing - 8 - area.left()),
                          area.height());
    painter.setFont(shown.nameFont);
    painter.setPen(shown.nameColor.resolve());
    painter.drawText(
        nameRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(shown.nameFont).elidedText(shown.name, Qt::ElideRight, nameRect.width()));
}
