/*
 * Paints one plan entry as a button that can also be dragged. A press records its position, and a
 * move far enough from it turns the gesture into a drag carrying the entry's id; anything shorter
 * stays an ordinary click. The row draws from its own copy of the entry, taken at construction.
 */
#include "day/views/PlanEntryDragRow.h"

#include "day/SlotCardChrome.h"
#include "day/views/SlotRowButtonStyle.h"
#include "day/views/UpNextMealCard.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

PlanEntryDragRow::PlanEntryDragRow(DayPlanEntry entry, QWidget* parent)
    : QAbstractButton(parent)
    , m_entry(std::move(entry)) {
    setMinimumHeight(34);
    setAttribute(Qt::WA_Hover);
    Appearance::current().followColorScheme(this);
    // The content is painted and the button's text is never set, so assistive tools need this
    // name.
    setAccessibleName(m_entry.food.name + QStringLiteral(", ") +
                      SlotCardChrome::amountText(m_entry));
}

void PlanEntryDragRow::mousePressEvent(QMouseEvent* event) {
    m_pressAt = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void PlanEntryDragRow::mouseMoveEvent(QMouseEvent* event) {
    // Small jitters must not spoil a click. With Qt's default distance of 10, a move from (10, 10)
    // to (16, 15) adds up to 11 and starts the drag.
    if ((event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressAt).manhattanLength() >=
            QApplication::startDragDistance()) {
        // The drag takes over the mouse, so the pressed state is dropped first; otherwise the
        // button could stay down.
        setDown(false);
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(UpNextMealCard::entryMimeType), m_entry.id.toUtf8());
        drag->setMimeData(data);
        drag->setPixmap(grab());
        // Blocks until the drag ends, and the move is then not passed on to the button.
        drag->exec(Qt::MoveAction | Qt::CopyAction);
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void PlanEntryDragRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SlotRowButtonStyle::paintBackground(painter, *this);
    const QRectF area = QRectF(rect()).adjusted(4, 0, -4, 0);
    const QPointF markCenter(area.left() + 9, area.center().y());
    if (m_entry.verified) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseGood));
        painter.drawEllipse(markCenter, 6.5, 6.5);
    } else {
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseInkQuiet), 1.4));
        painter.setBrush(Qt::NoBrush);
        // The outline adds half its 1.4 pen to the radius, giving 6.7, close to the filled dot's
        // 6.5.
        painter.drawEllipse(markCenter, 6, 6);
    }
    const QFont grams =
        PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospaced);
    const QString amount =
        m_entry.amountG ? QString::number(SlotCardChrome::roundedWhole(*m_entry.amountG)) + u'g'
                        : QStringLiteral("\u2014");
    painter.setFont(grams);
    painter.setPen(PulsePalette::color(m_entry.amountG ? PulseColor::PulseInkMute
                                                       : PulseColor::PulseInkQuiet));
    painter.drawText(QRectF(area.right() - 60, area.top(), 60, area.height()),
                     Qt::AlignVCenter | Qt::AlignRight, amount);
    const QFont name = PulseFont::makeSystem(14, QFont::Normal);
    painter.setFont(name);
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    // Leaves 26 for the mark, and 68 for the 60 wide amount plus a gap of 8. In a row 308 wide the
    // name spans 30 to 236 and the amount starts at 244; longer names are elided.
    const QRectF nameRect(area.left() + 26, area.top(), area.width() - 26 - 68, area.height());
    painter.drawText(
        nameRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(name).elidedText(m_entry.food.name, Qt::ElideRight, nameRect.width()));
}
