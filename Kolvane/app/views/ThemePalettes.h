#pragma once

#include "ui/Appearance.h"

#include <QObject>
#include <QPalette>

class UserDefaults;

// Follows the stored theme preference ("themePreference": "device", "light"
// or "dark"; anything else counts as "device") for the standard widgets:
// "light" and "dark" put the app's own palette in place, "device" gives the
// platform's palette back and leaves it alone. The preference lives in the
// user defaults and in Appearance, which the views follow; a change of
// either is written to the other. GUI thread only.
class ThemePalettes : public QObject {
    Q_OBJECT

public:
    static constexpr const char* preferenceKey = "themePreference";

    ThemePalettes(Appearance& appearance, UserDefaults& defaults, QObject* parent = nullptr);

    // The app's palette for standard widgets in a scheme.
    static QPalette palette(ColorScheme scheme);

    // Reads the stored preference again (after another writer changed it).
    void reload();

private:
    void apply(const QString& preference);

    Appearance& m_appearance;
    UserDefaults& m_defaults;
    bool m_ownPalette = false;
};
