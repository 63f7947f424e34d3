#pragma once

#include "ui/AccessibleElement.h"
#include "ui/InlineRow.h"
#include "ui/PulsePalette.h"
#include "ui/ShadowStyle.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <optional>

class CachedGlowEffect;
class QPainter;
class QTimer;
class QVariantAnimation;

// One macronutrient against its target: an upper-case label, the grams left
// (or over), and a thin bar with the eaten part, an optional lighter projected
// part and, when the day is clearly over, a pulsing glow in PulseBad.
class MacroLeftBar : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    struct Fields {
        QString label;
        int valueG = 0;
        int projectedG = 0; // below valueG counts as valueG
        int targetG = 0;    // below 1: no target
        ThemedColor color;
    };

    struct Display {
        QString labelText; // upper-cased
        QString amountText;
        ThemedColor amountColor;
        std::optional<QString> targetText; // "/150g", only while something is left of a target
        QString wordText;                  // "left" or "over"
        ThemedColor wordColor;
        double valueFraction = 0;
        std::optional<double> projectedFraction; // only when the projected part is drawn
        ThemedColor trackFill;
        ThemedColor valueFill;
        ThemedColor projectedFill;
        bool wellOver = false;   // more than 5 g over a real target
        bool glowPulses = false; // well over and motion not reduced
        QString accessibleLabel;

        InlineRow numberRow() const;
        // The shadow at a point of the pulse (0: no glow, 1: full glow).
        ShadowStyle glow(double strength) const;
    };

    static Display derive(const Fields& fields, bool reduceMotion);

    explicit MacroLeftBar(Fields fields, QWidget* parent = nullptr);
    ~MacroLeftBar() override;

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const;

    // Where the pulse stands now (0 to 1), and whether it is running: only
    // while the bar can be seen (not hidden, minimised, unexposed, reported
    // wholly covered by other windows or scrolled away); it goes on when the
    // bar is drawn again.
    double glowStrength() const { return m_glowStrength; }
    bool isGlowAnimating() const;
    // The pulse's strength `elapsedMs` after it started: up over 0.9 s and
    // down over 0.9 s, easing in and out.
    static double glowStrengthAt(qint64 elapsedMs);
    // The fractions the bar is drawn with at this moment (they ease towards
    // the display's values).
    double drawnValueFraction() const { return m_drawnValue; }
    // How many times the label, the numbers and the bar were drawn (for
    // tests and benchmarks): once per look, however often the bar is shown.
    int drawings() const { return m_drawings; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh(bool animated);
    void updateGlow();
    void setGlowStrength(double strength);
    void pulseFrame();
    // The label, the numbers and the bar, in the bar's own coordinates.
    void paintBar(QPainter& painter) const;
    bool canBeSeen() const;
    // What the bar draws changed: drawn again, its glow made again.
    void lookChanged();
    static QFont labelFont();

    Fields m_fields;
    bool m_glowOn = false; // turns on when the bar first comes on screen
    double m_glowStrength = 0;
    double m_drawnValue = 0;
    double m_drawnProjected = 0;
    QVariantAnimation* m_valueAnimation;
    QVariantAnimation* m_projectedAnimation;
    QTimer* m_pulseTimer;
    QElapsedTimer m_pulseClock;
    bool m_pulsePaused = false; // only watching: the bar could not be seen
    CachedGlowEffect* m_glowEffect = nullptr;
    // The bar as drawn for its current look, in device pixels.
    QPixmap m_drawing;
    int m_drawings = 0;
};
