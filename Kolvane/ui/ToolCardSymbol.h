#pragma once

#include "ui/PulsePalette.h"

#include <QWidget>

class QPainter;

// A drawn symbol: a check mark or a chevron, in a shared colour, sized for a
// text of `pointSize` points.
class ToolCardSymbol : public QWidget {
    Q_OBJECT

public:
    enum class Shape {
        checkmark,
        chevronUp,
        chevronDown
    };

    ToolCardSymbol(Shape shape, qreal pointSize, const ThemedColor& color,
                   QWidget* parent = nullptr);

    Shape shape() const { return m_shape; }
    // Paints a symbol into `box`.
    static void paint(QPainter& painter, Shape shape, const QRectF& box, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape m_shape;
    ThemedColor m_color;
};
