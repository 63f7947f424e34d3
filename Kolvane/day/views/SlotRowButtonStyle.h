#pragma once

class QAbstractButton;
class QPainter;

// The look of the day screen's tappable slot rows: no chrome of their own,
// only a rounded (radius 4) surface tint between press and release. Sets no
// font, colour or size.
struct SlotRowButtonStyle {
    static constexpr double radius = 4;
    static void paintBackground(QPainter& painter, const QAbstractButton& button);
};
