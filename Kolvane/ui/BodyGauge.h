#pragma once

#include "ui/AccessibleElement.h"
#include "ui/PulsePalette.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;

// The day's energy against its target: a body figure inside a 270-degree ring
// whose coloured part grows with the kilocalories eaten.
class BodyGauge : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    struct Fields {
        int value = 0;  // kilocalories eaten
        int target = 0; // below 1: no target
        qreal size = 128;
        bool femaleFigure = false; // the figure drawn with a female torso
        ThemedColor color = PulseColor::PulseBlue;
        ThemedColor trackColor = PulseColor::PulseSurface2;
        ThemedColor torsoColor = PulseColor::PulseTorso;
        ThemedColor grooveColor = PulseColor::PulseBg;
    };

    struct Display {
        double progress = 0;
        qreal lineWidth = 0;
        QString torsoImage; // artwork asset names
        QString groovesImage;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit BodyGauge(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    // The progress the fill arc is drawn with at this moment; it sweeps
    // towards the display's progress over 0.6 s.
    double drawnProgress() const { return m_drawnProgress; }

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
    double m_drawnProgress = 0;
    QVariantAnimation* m_sweep;
};
