#pragma once

class QAbstractButton;
class QPainter;

// The look of the slot queue's tappable rows: no chrome, a soft wash while
// hovered or pressed. Stand-in for the slot pieces' own style, which
// replaces it.
struct SlotRowButtonStyle {
    static void paintBackground(QPainter& painter, const QAbstractButton& button);
};
