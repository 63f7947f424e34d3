#pragma once

#include "ui/PulsePalette.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QPushButton;
class QWidget;

// Drawing helpers the day screen's views share: chevrons, check marks and
// rounded card backgrounds in the shared palette.
class DayPainting {
public:
    DayPainting() = delete;

    // A chevron pointing down, turned by `degrees` (-90 points right).
    static void chevron(QPainter& painter, const QPointF& center, qreal size, const QColor& color,
                        qreal degrees);
    static void checkmark(QPainter& painter, const QRectF& box, const QColor& color, qreal width);
    // A rounded rectangle filled and outlined inside its edge.
    static void card(QPainter& painter, const QRectF& rect, qreal radius, const ThemedColor& fill,
                     const ThemedColor& stroke);
    // A push button drawn in the shared palette as it is now; call again when
    // the colour scheme changes.
    static void styleButton(QPushButton* button, const ThemedColor& text, const ThemedColor& fill,
                            const ThemedColor& border, int radius, const QString& extra = {});
    // The heading of a catch-up card: 10-point mono bold, 1.5 points apart.
    static QFont catchUpEyebrowFont();
    // The icons bundled with the day screen (":/icons/<name>.svg").
    static QString iconPath(const QString& name);
};
