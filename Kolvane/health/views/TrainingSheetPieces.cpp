/*
 * Gives a widget a palette-coloured window background that follows the colour scheme.
 */
#include "health/views/TrainingSheetPieces.h"

#include "ui/Appearance.h"
#include "ui/PulseLabel.h"

#include <QPalette>
#include <QWidget>

namespace TrainingSheetPieces {

void fillWith(QWidget* widget, PulseColor color) {
    widget->setAutoFillBackground(true);
    // Captures the colour's role, not its resolved value, so each run looks up the current
    // scheme's shade.
    const auto fill = [widget, color] {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, PulsePalette::color(color));
        widget->setPalette(palette);
    };
    fill();
    Appearance::current().followColorScheme(widget, fill);
}

} // namespace TrainingSheetPieces
