/*
 * Turns a label, a selected flag and a callback into a painted capsule button. setFields stores
 * the values and asks for a new layout and a repaint; paintEvent then derives text and colours
 * from them through display() and resolves the colours while drawing, so a scheme change needs
 * only a repaint. Mouse and accessibility presses both end in the clicked signal, which runs the
 * action. Nothing here flips isSelected, so the selected look changes only with another setFields
 * call.
 */
#include "ui/QuickLogChip.h"

#include "ui/CapsulePath.h"
#include "ui/FocusRing.h"
#include "ui/PulseFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

QuickLogChip::Display QuickLogChip::derive(const Fields& fields) {
    if (fields.isSelected)
        return Display{fields.label, ThemedColor::white(), PulseColor::PulseBlue,
                       ThemedColor::clear(), true};
    return Display{fields.label, PulseColor::PulseInk, ThemedColor::clear(), PulseColor::PulseLine,
                   false};
}

QuickLogChip::QuickLogChip(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
    , m_fields(std::move(fields)) {
    AccessibleElement::installFactory();
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reads m_fields at click time, so an action replaced through setFields works without
    // reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_fields.action)
            m_fields.action();
    });
    // The parameter has been moved from by now, so the member is passed.
    setFields(m_fields);
    Appearance::current().followColorScheme(this);
}

void QuickLogChip::setFields(const Fields& fields) {
    m_fields = fields;
    setText(fields.label);
    setAccessibleName(fields.label);
    updateGeometry();
    update();
}

QSize QuickLogChip::sizeHint() const {
    const QFontMetricsF metrics(PulseFont::regular14());
    // A label 50.3 wide gives 74.3, rounded up to 75; a font 17 high gives 33, raised to 44.
    const qreal width = metrics.horizontalAdvance(m_fields.label) + 2 * horizontalInset;
    const qreal height = std::max(minimumHeight, metrics.height() + 2 * verticalInset);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void QuickLogChip::paintEvent(QPaintEvent*) {
    const Display shown = display();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.7);
    // Half a pixel in, the 1-wide border stays within the widget's edge.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(capsule(outline), shown.fill.resolve());
    if (!shown.border.isClear()) {
        painter.setPen(QPen(shown.border.resolve(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule(outline));
    }
    if (FocusRing::shows(this)) {
        painter.setPen(QPen(ThemedColor(PulseColor::PulseBlue, 0.6).resolve(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule(QRectF(rect()).adjusted(2, 2, -2, -2)));
    }
    painter.setFont(PulseFont::regular14());
    painter.setPen(shown.textColor.resolve());
    painter.drawText(rect(), Qt::AlignCenter, shown.text);
}

bool QuickLogChip::hitButton(const QPoint& pos) const {
    // Tests the pixel's centre, so clicks in the corners outside the capsule miss.
    return capsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

QStringList QuickLogChip::accessibleActionNames() const {
    return {QAccessibleActionInterface::pressAction()};
}

void QuickLogChip::doAccessibleAction(const QString&) {
    if (isEnabled())
        click();
}
