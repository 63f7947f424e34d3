#pragma once

#include <QString>
#include <QtGlobal>

// Whole figures as the tool cards show them: rounded to the nearest whole
// number, halves away from zero, written as plain digits without grouping.
// The card models only take figures that round; a figure that does not (one
// the card takes from elsewhere) counts as 0.
namespace ToolCardFigures {

qint64 whole(double value);
// For the shared totals views, which take plain integers.
int clampedInt(qint64 value);

} // namespace ToolCardFigures
