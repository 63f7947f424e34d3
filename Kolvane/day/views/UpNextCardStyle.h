#pragma once

#include "day/views/UpNextEyebrow.h"
#include "ui/PulsePalette.h"

#include <QWidget>

class QPainter;
class QVBoxLayout;

// The frame every up-next card wears, whatever its slot: 14 px of padding, the
// full width with the content at the leading edge, and a rounded rectangle
// (radius 16) filled and outlined by the accent: opaque background under a
// deep blue line for blue, a faint green wash under a stronger green line for
// green.
class UpNextCardStyle : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 14;
    static constexpr qreal radius = 16;

    struct Colors {
        ThemedColor fill;
        ThemedColor stroke;
    };
    static Colors colors(SlotAccent accent);
    static void paint(QPainter& painter, const QRectF& rect, SlotAccent accent);

    explicit UpNextCardStyle(SlotAccent accent, QWidget* parent = nullptr);

    SlotAccent accent() const { return m_accent; }
    // The card's content: a column with 12 px between its parts.
    QVBoxLayout* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SlotAccent m_accent;
    QVBoxLayout* m_content;
};
