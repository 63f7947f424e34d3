#pragma once

#include "ui/PulsePalette.h"

#include <QAbstractButton>

// An on/off switch: a checkable button drawn as a capsule track with a round
// knob, the track in `tint` when on. Its accessible name is its label.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(ThemedColor tint = PulseColor::PulseBlue, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemedColor m_tint;
};
