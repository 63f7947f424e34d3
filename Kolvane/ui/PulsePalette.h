#pragma once

#include "ui/Appearance.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// The shared named colours. Each reads a colour asset by name; the protein
// colour is a name of its own that reads the "PulseBlue" asset, so the two
// always match.
enum class PulseColor {
    PulseBg,
    PulseSurface,
    PulseSurface2,
    PulseSurface3,
    PulseLine,
    PulseLineSoft,
    PulseUserBubble,
    PulseGlassTint,
    PulseGlassBorder,
    PulseSheet,
    PulseInk,
    PulseInkSoft,
    PulseInkMute,
    PulseInkQuiet,
    PulseBlue,
    PulseBlueSoft,
    PulseBlueDeep,
    PulseBlueBg,
    PulseProtein,
    PulseFat,
    PulseCarb,
    PulseGood,
    PulseWarn,
    PulseBad,
    PulseTorso
};

// One colour asset: its value in each colour scheme.
struct ColorAsset {
    QColor light;
    QColor dark;

    QColor in(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }
};

class PulsePalette {
public:
    // Every shared colour, in table order.
    static const QList<PulseColor>& all();
    // The asset a shared colour reads ("PulseBlue" for PulseProtein) and its own name.
    static QString assetName(PulseColor color);
    static QString name(PulseColor color);
    // The asset catalogue: the value pair of an asset by name; an unknown name
    // gives invalid colours.
    static ColorAsset asset(const QString& assetName);
    // A shared colour in the current scheme of Appearance, or in a given one.
    static QColor color(PulseColor color);
    static QColor color(PulseColor color, ColorScheme scheme);
};

// A colour as views keep it: a shared colour (resolved when drawn, so that it
// follows the scheme) at an opacity, or a fixed colour such as white or clear.
class ThemedColor {
public:
    ThemedColor() = default;                            // clear
    ThemedColor(PulseColor color, qreal opacity = 1.0); // NOLINT: a shared colour is a colour
    static ThemedColor fixed(const QColor& color);
    static ThemedColor white() { return fixed(Qt::white); }
    static ThemedColor black(qreal opacity = 1.0);
    static ThemedColor clear() { return {}; }

    ThemedColor opacity(qreal opacity) const; // multiplies the opacity
    QColor resolve() const;
    QColor resolve(ColorScheme scheme) const;

    bool isClear() const { return m_opacity <= 0 || (!m_named && m_fixed.alpha() == 0); }
    std::optional<PulseColor> named() const;
    qreal alpha() const { return m_opacity; }

    friend bool operator==(const ThemedColor& a, const ThemedColor& b);
    QString describe() const; // for test failure messages: "PulseBad@0.5"

private:
    bool m_named = false;
    PulseColor m_color = PulseColor::PulseInk;
    QColor m_fixed = QColor(0, 0, 0, 0);
    qreal m_opacity = 1.0;
};
