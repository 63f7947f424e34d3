/*
 * Combines the theme preference with the desktop's scheme into one colour scheme and tells
 * followers when the result changes. A new preference, a style hint signal and an application
 * palette change all lead to the same recomputation, which stays silent if the outcome is the
 * same. Followers connect to the object that is current when they ask, so a replacement has to be
 * installed before the widgets that should follow it are built.
 */
#include "ui/Appearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>
#include <QWidget>

namespace {

Appearance*& installed() {
    static Appearance* appearance = nullptr;
    return appearance;
}

} // namespace

Appearance& Appearance::current() {
    if (Appearance* appearance = installed())
        return *appearance;
    // Made on the first call that finds nothing installed and kept until the process ends, so
    // references to it stay valid.
    static Appearance* fallback = new Appearance;
    return *fallback;
}

void Appearance::setCurrent(Appearance* appearance) {
    installed() = appearance;
}

Appearance::Appearance(QObject* parent)
    : QObject(parent) {
    m_colorScheme = resolve(m_themePreference, desktopColorScheme());
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            &Appearance::updateColorScheme);
#endif
    // Before Qt 6.5 the desktop's scheme shows only through the application
    // palette, so watch for its changes.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void Appearance::setThemePreference(const QString& preference) {
    if (preference == m_themePreference)
        return;
    // Stored before either signal goes out, so a slot that reads the preference back sees the new
    // value.
    m_themePreference = preference;
    emit themePreferenceChanged(preference);
    updateColorScheme();
}

void Appearance::setReduceMotion(bool reduceMotion) {
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    emit reduceMotionChanged(reduceMotion);
}

ColorScheme Appearance::resolve(const QString& preference, ColorScheme desktop) {
    if (preference == QLatin1String("light"))
        return ColorScheme::light;
    if (preference == QLatin1String("dark"))
        return ColorScheme::dark;
    return desktop;
}

ColorScheme Appearance::desktopColorScheme() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return ColorScheme::dark;
    case Qt::ColorScheme::Light:
        return ColorScheme::light;
    case Qt::ColorScheme::Unknown:
        break;
    }
#endif
    // Reached when the style hints report Unknown, or on Qt before 6.5. The palette needs a
    // QGuiApplication; without one the answer is light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ColorScheme::light;
    const QPalette palette = QGuiApplication::palette();
    // Window text lighter than its background means a dark desktop; equal lightness counts as
    // light.
    return palette.color(QPalette::Window).lightness() <
                   palette.color(QPalette::WindowText).lightness()
               ? ColorScheme::dark
               : ColorScheme::light;
}

void Appearance::followColorScheme(QWidget* widget, const std::function<void()>& onChange) {
    // The widget is the connection's context, so the connection ends with it and the captured
    // pointer is not used afterwards. onChange runs before the repaint is requested, so state it
    // refreshes is ready for painting.
    connect(this, &Appearance::colorSchemeChanged, widget, [widget, onChange] {
        if (onChange)
            onChange();
        widget->update();
    });
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of other objects too, hence the check on
    // the receiver. The event is only observed here and still goes on to it.
    if (event->type() == QEvent::ApplicationPaletteChange &&
        watched == QCoreApplication::instance())
        updateColorScheme();
    return QObject::eventFilter(watched, event);
}

void Appearance::updateColorScheme() {
    const ColorScheme scheme = resolve(m_themePreference, desktopColorScheme());
    if (scheme == m_colorScheme)
        return;
    m_colorScheme = scheme;
    emit colorSchemeChanged(scheme);
}
