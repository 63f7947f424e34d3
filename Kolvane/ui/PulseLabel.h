#pragma once

#include "ui/PulsePalette.h"

#include <QLabel>

// A label whose text colour is a shared colour and follows the colour scheme.
class PulseLabel : public QLabel {
    Q_OBJECT

public:
    explicit PulseLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The kit's label: plain text (markup in it shows as typed) in `font` and
    // `color`, broken at word boundaries when `wrap`. Its colour shows inside
    // a button too, where a label would otherwise take the button's text role.
    static PulseLabel* label(const QString& text, const QFont& font, const ThemedColor& color,
                             QWidget* parent = nullptr, bool wrap = false);

    ThemedColor color() const { return m_color; }
    void setColor(const ThemedColor& color);

    // A wrapped, centred headline breaks into lines of even length rather
    // than leaving its last word alone on a line. The number of lines, and so
    // the label's height, stays what plain wrapping gives.
    void setBalancedLines(bool balanced);
    bool balancedLines() const { return m_balanced; }
    // The lines of `text` at `width` in `font`: each paragraph keeps the line
    // count of plain word wrapping and takes the narrowest width that keeps it.
    static QStringList balancedLines(const QString& text, const QFont& font, int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();

    ThemedColor m_color = PulseColor::PulseInk;
    bool m_balanced = false;
};
