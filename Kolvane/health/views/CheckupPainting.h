#pragma once

#include "ui/PulsePalette.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QPushButton;
class QWidget;

// The drawing the checkup screens share: rounded boxes and flat buttons in
// the palette.
namespace CheckupPainting {

// A rounded rectangle filled and outlined inside its edge.
void card(QPainter& painter, const QRectF& rect, qreal radius, const ThemedColor& fill,
          const ThemedColor& stroke);
// Call again when the colour scheme changes.
void styleButton(QPushButton* button, const ThemedColor& text, const ThemedColor& fill,
                 const ThemedColor& border, int radius, const QString& extra = {});

} // namespace CheckupPainting
