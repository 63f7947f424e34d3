/*
 * Checks how the theme preference, the application palette and the reported color scheme move
 * together. ThemePalettes links an Appearance to stored defaults: it reads the preference when
 * built, applies later changes to QApplication's palette and writes them back. The palette is
 * global to the process, and the first test ends on the platform's one.
 */
#include "app/views/ThemePalettes.h"

#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

TEST(ThemePalettesTest, LightAndDarkAreOursAndDeviceGivesThePlatformPaletteBack) {
    AppDataSandbox sandbox;
    // Both platform values are read before ThemePalettes exists, because its constructor replaces
    // the application palette; afterwards they would describe the dark one.
    const QPalette platform = QApplication::palette();
    const ColorScheme platformScheme = Appearance::desktopColorScheme();
    UserDefaults defaults(sandbox.path(QStringLiteral("defaults.cbor")));
    defaults.setString(QStringLiteral("themePreference"), QStringLiteral("dark"));
    Appearance appearance;
    ThemePalettes theme(appearance, defaults);

    // The stored preference applies at once.
    EXPECT_EQ(appearance.themePreference(), "dark");
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ThemePalettes::palette(ColorScheme::dark).color(QPalette::Window));

    appearance.setThemePreference(QStringLiteral("light"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ThemePalettes::palette(ColorScheme::light).color(QPalette::Window));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("themePreference")), QStringLiteral("light"));

    // From dark back to "device": the platform's palette, and the scheme read
    // from it rather than from the dark palette that was in place.
    appearance.setThemePreference(QStringLiteral("dark"));
    appearance.setThemePreference(QStringLiteral("device"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), platform.color(QPalette::Text));
    EXPECT_EQ(appearance.colorScheme(), platformScheme);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("themePreference")), QStringLiteral("device"));

    // A value outside the three behaves as "device".
    defaults.setString(QStringLiteral("themePreference"), QStringLiteral("sepia"));
    // The new value went into the defaults, not through appearance, so reload() is called to read
    // it again.
    theme.reload();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
    EXPECT_EQ(appearance.colorScheme(), platformScheme);
}

TEST(ThemePalettesTest, OurPalettesDifferByScheme) {
    const QPalette light = ThemePalettes::palette(ColorScheme::light);
    const QPalette dark = ThemePalettes::palette(ColorScheme::dark);
    // No exact colors are fixed, just the contrast: light has the window lighter than its text,
    // dark the other way round.
    EXPECT_GT(light.color(QPalette::Window).lightness(),
              light.color(QPalette::WindowText).lightness());
    EXPECT_LT(dark.color(QPalette::Window).lightness(),
              dark.color(QPalette::WindowText).lightness());
}

} // namespace
