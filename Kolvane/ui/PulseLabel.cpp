#include "ui/PulseLabel.h"

PulseLabel::PulseLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    applyColor();
    Appearance::current().followColorScheme(this, [this] { applyColor(); });
}

void PulseLabel::setColor(const ThemedColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    applyColor();
}

void PulseLabel::applyColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_color.resolve());
    palette.setColor(QPalette::Text, m_color.resolve());
    setPalette(palette);
}
