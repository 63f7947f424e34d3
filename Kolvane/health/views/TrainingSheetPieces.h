#pragma once

#include "ui/PulsePalette.h"

class QWidget;

// Small pieces the training sheets share.
namespace TrainingSheetPieces {

// Fills `widget`'s background with `color`, again on every change of scheme.
void fillWith(QWidget* widget, PulseColor color);

} // namespace TrainingSheetPieces
