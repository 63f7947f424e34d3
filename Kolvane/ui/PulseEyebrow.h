#pragma once

#include "ui/PulsePalette.h"

#include <QFont>

class PulseLabel;
class QString;
class QWidget;

// The small section heading: 11-point bold, 1.1 points of tracking, shown in
// capitals whatever case its text has, in the given colour.
struct PulseEyebrow {
    ThemedColor color;

    // The eyebrow's font: capitals come from the font, so the label keeps its
    // own text.
    static QFont font();
    void apply(PulseLabel* label) const;
    // A new label of `text` in this look.
    PulseLabel* label(const QString& text, QWidget* parent = nullptr) const;
};
