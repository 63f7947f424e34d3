/*
 * Draws the rounded boxes and builds the button style sheets for the checkup widgets, resolving
 * each themed colour at the moment of the call.
 */
#include "health/views/CheckupPainting.h"

#include "ui/PulseLabel.h"

#include <QPainter>
#include <QPushButton>

void CheckupPainting::card(QPainter& painter, const QRectF& rect, qreal radius,
                           const ThemedColor& fill, const ThemedColor& stroke) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so half a pixel is taken off each side: a 100 by 44
    // box is stroked from 0.5 to 99.5 and 0.5 to 43.5, and the outline is not cut off.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(stroke.isClear() ? QPen(Qt::NoPen) : QPen(stroke.resolve(), 1));
    painter.setBrush(fill.resolve());
    painter.drawRoundedRect(inner, radius, radius);
    painter.restore();
}

void CheckupPainting::styleButton(QPushButton* button, const ThemedColor& text,
                                  const ThemedColor& fill, const ThemedColor& border, int radius,
                                  const QString& extra) {
    const auto css = [](const ThemedColor& color) {
        const QColor resolved = color.resolve();
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(resolved.red())
            .arg(resolved.green())
            .arg(resolved.blue())
            .arg(resolved.alphaF());
    };
    // The arg() calls fill the lowest markers left, so their order matters: three colours, the
    // radius, then the extra rules and the half-opacity disabled text.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px "
                                         "solid %3; border-radius: %4px; %5 }"
                                         "QPushButton:disabled { color: %6; }")
                              .arg(css(text), css(fill), css(border))
                              .arg(radius)
                              .arg(extra, css(text.opacity(0.5))));
}
