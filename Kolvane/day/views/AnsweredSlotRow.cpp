/*
 * Turns an answered slot into texts, colours and a mark, then paints them by hand as one clickable
 * line. derive() makes the choices once, in the constructor, and paintEvent() lays out the result,
 * so what a row shows can be read through display() without painting. The fields have no setter: a
 * slot that changes needs a new row. A click anywhere on the row leaves as tapped().
 */
#include "day/views/AnsweredSlotRow.h"

#include "day/views/SlotRowButtonStyle.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"

#include <QPainter>

// The completion wins over the detail only when it is partial: 2 filled of 3 expected gives "2 of
// 3". Otherwise the detail passes through as it is, possibly absent or empty; derive() drops the
// empty one.
std::optional<QString> AnsweredSlotRow::trailingText(const Fields& fields) {
    if (fields.completion && fields.completion->kind == DayCheckupCompletion::Kind::partial)
        return tr("%1 of %2").arg(fields.completion->filled).arg(fields.completion->expected);
    return fields.detail;
}

AnsweredSlotRow::Display AnsweredSlotRow::derive(const Fields& fields) {
    Display display;
    display.name = fields.slot.name;
    display.accessibleHint = tr("Opens the slot again.");
    // Skipped is settled first and returns early, so such a slot reads "skipped" even when it
    // carries a detail or a partial completion.
    if (fields.slot.state == DaySlotState::skipped) {
        display.mark = Mark::none;
        display.nameColor = PulseColor::PulseInkQuiet;
        display.struckThrough = true;
        display.trailing = tr("skipped");
        display.trailingColor = PulseColor::PulseInkQuiet;
        display.accessibleName = tr("%1 skipped. Click to expand.").arg(fields.slot.name);
        return display;
    }
    const bool partial =
        fields.completion && fields.completion->kind == DayCheckupCompletion::Kind::partial;
    display.mark = partial ? Mark::partial : Mark::check;
    display.nameColor = PulseColor::PulseInkMute;
    const std::optional<QString> trailing = trailingText(fields);
    if (trailing && !trailing->isEmpty())
        display.trailing = trailing;
    display.trailingColor = partial ? PulseColor::PulseWarn : PulseColor::PulseInkQuiet;
    display.accessibleName =
        fields.detail ? tr("%1 done. %2. Click to expand.").arg(fields.slot.name, *fields.detail)
                      : tr("%1 done. Click to expand.").arg(fields.slot.name);
    return display;
}

// m_display is derived from m_fields and not from the parameter, which has been moved from by
// then. This relies on m_fields being declared before m_display.
AnsweredSlotRow::AnsweredSlotRow(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
    , m_fields(std::move(fields))
    , m_display(derive(m_fields)) {
    setObjectName(QStringLiteral("AnsweredSlotRow"));
    setMinimumHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(m_display.accessibleName);
    setAccessibleDescription(m_display.accessibleHint);
    Appearance::current().followColorScheme(this);
    connect(this, &QAbstractButton::clicked, this, &AnsweredSlotRow::tapped);
}

void AnsweredSlotRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SlotRowButtonStyle::paintBackground(painter, *this);
    const QRectF area = QRectF(rect()).adjusted(16, 0, -16, 0);
    const qreal mid = area.center().y();

    // The mark, 20 by 20.
    const QRectF mark(area.left(), mid - 10, 20, 20);
    // Without a mark its space stays reserved, since the name is placed from mark.right(); names
    // of skipped and done slots therefore line up.
    if (m_display.mark != Mark::none) {
        const PulseColor tint =
            m_display.mark == Mark::partial ? PulseColor::PulseWarn : PulseColor::PulseGood;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemedColor(tint, 0.16).resolve());
        painter.drawEllipse(mark);
        const QColor ink = PulsePalette::color(tint);
        if (m_display.mark == Mark::partial) {
            const QRectF inner = mark.adjusted(5, 5, -5, -5);
            painter.setPen(QPen(ink, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(inner);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            // Qt counts in sixteenths of a degree, counter-clockwise from three o'clock: starting
            // at 90 degrees and sweeping 180 fills the left half of the ring.
            painter.drawPie(inner, 90 * 16, 180 * 16);
        } else {
            QPen pen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const QPointF c = mark.center();
            painter.drawPolyline(
                QList<QPointF>{c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(4, -3)});
        }
    }

    // The chevron at the trailing edge.
    const QColor quiet = PulsePalette::color(PulseColor::PulseInkQuiet);
    painter.setPen(QPen(quiet, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF tip(area.right() - 2, mid);
    painter.drawPolyline(QList<QPointF>{tip + QPointF(-4, -5), tip, tip + QPointF(-4, 5)});
    // From here on, right is the limit for text. In a row 320 wide the area runs from 16 to 304,
    // the chevron takes 298 to 302 and right becomes 284.
    qreal right = area.right() - 8 - 12;

    // The trailing text, then the name in what is left (at least 8 apart).
    if (m_display.trailing) {
        // The trailing text gets its full width first and the name gives way. With right at 284
        // and a text 50 wide, right drops to 226, which leaves the name 226 - 48 = 178.
        const QFont font =
            PulseFont::makeSystemVariant(13, QFont::Medium, PulseFont::Variant::monospaced);
        painter.setFont(font);
        painter.setPen(m_display.trailingColor.resolve());
        const qreal width = QFontMetricsF(font).horizontalAdvance(*m_display.trailing);
        painter.drawText(QRectF(right - width, area.top(), width, area.height()),
                         Qt::AlignVCenter | Qt::AlignRight, *m_display.trailing);
        right -= width + 8;
    } else {
        right -= 8;
    }
    QFont nameFont = PulseFont::medium16();
    nameFont.setStrikeOut(m_display.struckThrough);
    painter.setFont(nameFont);
    painter.setPen(m_display.nameColor.resolve());
    // In a narrow row a long trailing text can push right past the start of the name, so the width
    // stops at 0 instead of turning negative.
    const QRectF nameBox(mark.right() + 12, area.top(), std::max(0.0, right - mark.right() - 12),
                         area.height());
    const QString elided =
        QFontMetricsF(nameFont).elidedText(m_display.name, Qt::ElideRight, nameBox.width());
    painter.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft, elided);
}
