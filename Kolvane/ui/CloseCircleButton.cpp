/*
 * Turns a diameter and a glass flag into a display description, then sizes, names, shadows and
 * paints a round button from it. The description is derived afresh whenever it is needed, so the
 * fields and the hover flag are the only state kept. A colour scheme change applies it again.
 * Clicks are tested against the same circle that is painted.
 */
#include "ui/CloseCircleButton.h"

#include "ui/FocusRing.h"
#include "ui/TemplateImage.h"

#include <QCoreApplication>
#include <QPainter>

bool operator==(const CloseCircleButton::Display& a, const CloseCircleButton::Display& b) {
    // Glass counts as equal when both sides lack it, or both have it with the same shape kind and
    // line width. The presence test comes first, so neither optional is dereferenced while empty.
    const bool sameGlass = a.glass.has_value() == b.glass.has_value() &&
                           (!a.glass || (a.glass->shape.kind == b.glass->shape.kind &&
                                         a.glass->lineWidth == b.glass->lineWidth));
    return a.size == b.size && a.symbol == b.symbol && a.symbolPointSize == b.symbolPointSize &&
           a.symbolWeight == b.symbolWeight && a.symbolColor == b.symbolColor && sameGlass &&
           a.fill == b.fill && a.shadow == b.shadow && a.accessibleName == b.accessibleName;
}

CloseCircleButton::Display CloseCircleButton::derive(qreal diameter, bool glass) {
    Display display;
    display.symbol = QStringLiteral("xmark");
    display.symbolPointSize = 14;
    display.accessibleName = QCoreApplication::translate("CloseCircleButton", "Close");
    if (glass) {
        // The widget is fixed to whole pixels, so a diameter of 32.5 gives a side of 33.
        const int side = qRound(diameter);
        display.size = QSize(side, side);
        display.symbolWeight = QFont::Bold;
        display.symbolColor = PulseColor::PulseInk;
        display.glass = GlassControlModifier{GlassShape::circle(), 1};
        display.shadow = ShadowStyle{ThemedColor::black(0.10), 6, QPointF(0, 2)};
    } else {
        // The system look: a quiet disc whose size does not depend on the caller.
        display.size = QSize(systemSize, systemSize);
        display.symbolWeight = PulseFont::semibold;
        display.symbolColor = PulseColor::PulseInkSoft;
        display.fill = PulseColor::PulseSurface2;
    }
    return display;
}

CloseCircleButton::CloseCircleButton(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
    , m_fields(std::move(fields)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    applyDisplay();
    Appearance::current().followColorScheme(this, [this] { applyDisplay(); });
}

void CloseCircleButton::applyDisplay() {
    const Display shown = display();
    setFixedSize(shown.size);
    setAccessibleName(shown.accessibleName);
    shown.shadow.apply(this);
}

QSize CloseCircleButton::sizeHint() const {
    return display().size;
}

void CloseCircleButton::paintEvent(QPaintEvent*) {
    const Display shown = display();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.7);
    const QRectF bounds = rect();
    if (shown.glass) {
        shown.glass->paint(painter, bounds);
    } else {
        painter.setPen(Qt::NoPen);
        // Hovering changes the system disc only; the glass branch above does not look at
        // m_hovered.
        const ThemedColor fill = m_hovered ? ThemedColor(PulseColor::PulseSurface3) : shown.fill;
        painter.setBrush(fill.resolve());
        painter.drawEllipse(bounds);
    }
    if (FocusRing::shows(this)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ThemedColor(PulseColor::PulseBlue).resolve(), 1.5));
        // Pulled in by 1 because the 1.5-wide ring reaches 0.75 outside its path and would be
        // clipped at the widget's edge.
        painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
    }
    TemplateImage::paintSymbol(painter, shown.symbol, bounds.center(), shown.symbolPointSize,
                               shown.symbolColor.resolve());
}

bool CloseCircleButton::hitButton(const QPoint& pos) const {
    // The whole disc reacts, not only the symbol, and nothing outside it.
    const QPointF center = QRectF(rect()).center();
    const qreal radius = width() / 2.0;
    // Measures from the middle of the pixel, not its corner. With a side of 30, pixel (0, 15)
    // gives (-14.5, 0.5), or 210.5 against 225, and hits; the corner pixel (0, 0) gives 420.5 and
    // misses.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - center;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void CloseCircleButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CloseCircleButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
