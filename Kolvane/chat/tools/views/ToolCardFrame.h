#pragma once

#include "ui/AccessibleElement.h"
#include "ui/PulsePalette.h"

#include <QWidget>

class QVBoxLayout;

// The chrome every read-only tool card shares: its content padded 12 points
// left and right and 8 top and bottom, as wide as the chat allows, on a
// rounded rectangle with a 1-point "PulseLine" outline. The radius and fill
// are each card's own.
class ToolCardFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 8;

    qreal cornerRadius() const { return m_radius; }
    ThemedColor fill() const { return m_fill; }

protected:
    ToolCardFrame(qreal radius, const ThemedColor& fill, QWidget* parent);

    // The stack the card lays its content into, top to bottom, no spacing.
    QVBoxLayout* content() const { return m_content; }

    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    ThemedColor m_fill;
    QVBoxLayout* m_content;
};

// A tool card that assistive technology reads as one element: its spoken
// summary is the widget's accessible name; its texts are not read one by one.
class CombinedToolCard : public ToolCardFrame, public AccessibleElement {
    Q_OBJECT

public:
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

protected:
    CombinedToolCard(qreal radius, const ThemedColor& fill, QWidget* parent)
        : ToolCardFrame(radius, fill, parent) {
        AccessibleElement::installFactory();
    }
};
