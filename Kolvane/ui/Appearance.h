#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

enum class ColorScheme {
    light,
    dark
};

// The app-wide look settings every view follows: the theme preference ("device",
// "light" or "dark"; anything else counts as "device"), the colour scheme it
// resolves to, and whether motion should be reduced. The app shell binds the
// preference to its stored setting; views only read and follow. GUI thread only.
class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themePreference READ themePreference WRITE setThemePreference NOTIFY
                   themePreferenceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    // The settings every view reads: the ones the composition root installed,
    // or a default set (following the desktop) where nothing was installed,
    // as in tests of single widgets.
    static Appearance& current();
    // Installs `appearance` for every view; nullptr brings the default back.
    // The caller keeps ownership. GUI thread only.
    static void setCurrent(Appearance* appearance);

    explicit Appearance(QObject* parent = nullptr);

    QString themePreference() const { return m_themePreference; }
    void setThemePreference(const QString& preference);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);

    ColorScheme colorScheme() const { return m_colorScheme; }

    // The scheme a preference asks for: "light" and "dark" fix it, every other
    // value follows the desktop.
    static ColorScheme resolve(const QString& preference, ColorScheme desktop);
    // The desktop's own scheme, as far as Qt can tell.
    static ColorScheme desktopColorScheme();

    // Repaints `widget` (and runs `onChange`, if given) whenever the colour
    // scheme changes, for as long as the widget lives.
    void followColorScheme(QWidget* widget, const std::function<void()>& onChange = {});

signals:
    void themePreferenceChanged(const QString& preference);
    void reduceMotionChanged(bool reduceMotion);
    void colorSchemeChanged(ColorScheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateColorScheme();

    QString m_themePreference = QStringLiteral("device");
    bool m_reduceMotion = false;
    ColorScheme m_colorScheme = ColorScheme::light;
};
