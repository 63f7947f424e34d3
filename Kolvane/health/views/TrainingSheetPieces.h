#pragma once

#include "ui/PulsePalette.h"

class PulseLabel;
class QFont;
class QString;
class QWidget;

// Small pieces the training sheets share.
namespace TrainingSheetPieces {

// Plain text that wraps, in `font` and `color`.
PulseLabel* text(const QString& value, const QFont& font, ThemedColor color, QWidget* parent);

// Fills `widget`'s background with `color`, again on every change of scheme.
void fillWith(QWidget* widget, PulseColor color);

} // namespace TrainingSheetPieces
