/*
 * Keeps the application's palette and the stored theme preference in step with Appearance. The
 * constructor first listens for preference changes, then loads the stored value into Appearance,
 * so that a change made by loading takes the same path as a later one: palette first, then
 * storage. "light" and "dark" install a palette built from the Pulse colours, and other values
 * leave or restore the platform's.
 */
#include "app/views/ThemePalettes.h"

#include "platform/UserDefaults.h"
#include "ui/PulsePalette.h"

#include <QApplication>

ThemePalettes::ThemePalettes(Appearance& appearance, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_appearance(appearance)
    , m_defaults(defaults) {
    // Runs before Appearance resolves the scheme for a new preference, so that
    // "device" is resolved from the platform's palette, never from ours.
    connect(&appearance, &Appearance::themePreferenceChanged, this, [this](const QString& value) {
        apply(value);
        // An absent key compares unequal to any text, so a first choice is written, while a value
        // just read from the defaults is not written back.
        if (m_defaults.stringValue(QString::fromLatin1(preferenceKey)) != value)
            m_defaults.setString(QString::fromLatin1(preferenceKey), value);
    });
    reload();
    // Covers the case where loading the preference raised no change signal; applying the same
    // value twice gives the same palette.
    apply(m_appearance.themePreference());
}

void ThemePalettes::reload() {
    const QString stored = m_defaults.stringValue(QString::fromLatin1(preferenceKey))
                               .value_or(QStringLiteral("device"));
    m_appearance.setThemePreference(stored);
}

void ThemePalettes::apply(const QString& preference) {
    // Without a widgets application the palette and the flag both stay as they are.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (preference == QLatin1String("light") || preference == QLatin1String("dark")) {
        m_ownPalette = true;
        QApplication::setPalette(
            palette(preference == QLatin1String("dark") ? ColorScheme::dark : ColorScheme::light));
        return;
    }
    // After "dark", "device" resets the palette once; a second "device" finds the flag false and
    // does nothing.
    if (m_ownPalette) {
        // A palette that sets no role resolves entirely to the platform's.
        m_ownPalette = false;
        QApplication::setPalette(QPalette());
    }
}

QPalette ThemePalettes::palette(ColorScheme scheme) {
    // Colours are asked for by explicit scheme, so the result does not depend on the scheme
    // currently shown.
    const auto c = [scheme](PulseColor color) { return PulsePalette::color(color, scheme); };
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c(PulseColor::PulseBg));
        p.setColor(group, QPalette::WindowText, c(PulseColor::PulseInk));
        p.setColor(group, QPalette::Base, c(PulseColor::PulseSurface));
        p.setColor(group, QPalette::AlternateBase, c(PulseColor::PulseSurface2));
        p.setColor(group, QPalette::ToolTipBase, c(PulseColor::PulseSurface));
        p.setColor(group, QPalette::ToolTipText, c(PulseColor::PulseInk));
        p.setColor(group, QPalette::PlaceholderText, c(PulseColor::PulseInkMute));
        p.setColor(group, QPalette::Text, c(PulseColor::PulseInk));
        p.setColor(group, QPalette::Button, c(PulseColor::PulseSurface2));
        p.setColor(group, QPalette::ButtonText, c(PulseColor::PulseInk));
        p.setColor(group, QPalette::BrightText, c(PulseColor::PulseBad));
        p.setColor(group, QPalette::Light, c(PulseColor::PulseSurface));
        p.setColor(group, QPalette::Midlight, c(PulseColor::PulseSurface2));
        p.setColor(group, QPalette::Mid, c(PulseColor::PulseLine));
        p.setColor(group, QPalette::Dark, c(PulseColor::PulseSurface3));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
        p.setColor(group, QPalette::Highlight, c(PulseColor::PulseBlue));
        p.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        p.setColor(group, QPalette::Link, c(PulseColor::PulseBlue));
        p.setColor(group, QPalette::LinkVisited, c(PulseColor::PulseBlueDeep));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, c(PulseColor::PulseBg));
    p.setColor(QPalette::Disabled, QPalette::Base, c(PulseColor::PulseSurface));
    p.setColor(QPalette::Disabled, QPalette::Button, c(PulseColor::PulseSurface2));
    // Disabled text roles share one quiet colour, so placeholder and entered text look alike
    // there.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, c(PulseColor::PulseInkQuiet));
    // A disabled selection drops the blue and fixed white for a muted pair that follows the
    // scheme.
    p.setColor(QPalette::Disabled, QPalette::Highlight, c(PulseColor::PulseInkMute));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, c(PulseColor::PulseSurface));
    return p;
}
