/*
 * Draws small shapes and sets colours and fonts for the day screen's widgets, keeping no state of
 * its own. The functions that take a painter save and restore it, so the caller's pen, brush and
 * transform survive the call. Themed colours are resolved to plain ones at the moment of the call.
 */
#include "day/views/DayPainting.h"

#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

void DayPainting::chevron(QPainter& painter, const QPointF& center, qreal size, const QColor& color,
                          qreal degrees) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(center);
    painter.rotate(degrees);
    // The stroke is a sixth of the size but at least 1.5: size 12 gives 2, while size 6 would give
    // 1 and is raised to 1.5.
    QPen pen(color, qMax<qreal>(1.5, size / 6));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const qreal half = size / 2;
    painter.drawPolyline(
        QPolygonF{QPointF(-half, -half / 2), QPointF(0, half / 2), QPointF(half, -half / 2)});
    painter.restore();
}

void DayPainting::checkmark(QPainter& painter, const QRectF& box, const QColor& color,
                            qreal width) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPolyline(
        QPolygonF{QPointF(box.left() + box.width() * 0.15, box.top() + box.height() * 0.55),
                  QPointF(box.left() + box.width() * 0.4, box.top() + box.height() * 0.8),
                  QPointF(box.left() + box.width() * 0.85, box.top() + box.height() * 0.25)});
    painter.restore();
}

void DayPainting::card(QPainter& painter, const QRectF& rect, qreal radius, const ThemedColor& fill,
                       const ThemedColor& stroke) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 covers half a unit on either side of its path, so the path moves in by 0.5;
    // otherwise the outer half of the outline would fall outside rect.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(stroke.isClear() ? QPen(Qt::NoPen) : QPen(stroke.resolve(), 1));
    painter.setBrush(fill.resolve());
    painter.drawRoundedRect(inner, radius, radius);
    painter.restore();
}

QString DayPainting::iconPath(const QString& name) {
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

void DayPainting::styleButton(QPushButton* button, const ThemedColor& text, const ThemedColor& fill,
                              const ThemedColor& border, int radius, const QString& extra) {
    const auto css = [](const ThemedColor& color) {
        const QColor resolved = color.resolve();
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(resolved.red())
            .arg(resolved.green())
            .arg(resolved.blue())
            .arg(resolved.alphaF());
    };
    // The first arg() call fills %1 to %3, radius then takes the lowest marker left, %4, and the
    // last call fills %5 and %6, so a new marker has to fit this order. extra ends the main rule,
    // so its declarations can override the ones before it.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px "
                                         "solid %3; border-radius: %4px; %5 }"
                                         "QPushButton:disabled { color: %6; }")
                              .arg(css(text), css(fill), css(border))
                              .arg(radius)
                              .arg(extra, css(text.opacity(0.5))));
}

QFont DayPainting::catchUpEyebrowFont() {
    QFont font = PulseFont::monoBold10();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}
