/*
 * Derives the eyebrow font from a copy of the shared bold11, which stays unchanged, and sets it
 * with the colour on a given or new label.
 */
#include "ui/PulseEyebrow.h"

#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

QFont PulseEyebrow::font() {
    QFont font = PulseFont::bold11();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    font.setCapitalization(QFont::AllUppercase);
    return font;
}

void PulseEyebrow::apply(PulseLabel* label) const {
    label->setFont(font());
    label->setColor(color);
}

PulseLabel* PulseEyebrow::label(const QString& text, QWidget* parent) const {
    auto* label = new PulseLabel(text, parent);
    apply(label);
    return label;
}
