#pragma once

#include "ui/PulsePalette.h"

#include <QLabel>

// A label whose text colour is a shared colour and follows the colour scheme.
class PulseLabel : public QLabel {
    Q_OBJECT

public:
    explicit PulseLabel(const QString& text = {}, QWidget* parent = nullptr);

    ThemedColor color() const { return m_color; }
    void setColor(const ThemedColor& color);

private:
    void applyColor();

    ThemedColor m_color = PulseColor::PulseInk;
};
