#pragma once

#include "ui/Appearance.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Pictures of real widgets for review. render() always draws the widget
// offscreen (so its painting runs in every test run), and writes a PNG only
// when the environment variable KOLVANE_SNAPSHOT_DIR names a folder:
// <folder>/<name>-light.png or -dark.png.
class Snapshot {
public:
    static constexpr int margin = 24;      // room for shadows and glows around the widget
    static constexpr qreal pixelRatio = 2; // crisp pictures on review screens

    static bool enabled();
    static QString directory();

    // Shows `widget` at `size` in `scheme` on the screen background, lets
    // `settle` run (for example to wait for an animation), and draws it. The
    // widget is given back to its parent afterwards; the theme is restored.
    static QImage render(QWidget* widget, const QSize& size, ColorScheme scheme,
                         const QString& name, const std::function<void(QWidget*)>& settle = {});
};

// Checks that something was drawn: the picture is not one flat colour.
void expectDrawn(const QImage& image, const QString& name);

// The texts `root` shows: those of its labels, buttons and fields and the
// accessible names of its parts (a painted text is named for assistive
// technology), of every part not hidden within `root`.
QStringList shownTexts(const QWidget* root);

// Checks that `image` is drawn and that `root` shows each of `texts` (as a
// whole text or within one).
void expectShows(const QImage& image, const QWidget* root, const QStringList& texts,
                 const QString& name);

// Draws a fresh widget from `make` in light and then in dark, at `size`, and
// checks that something was drawn (the picture is not one flat colour).
void renderBoth(const QString& name, const QSize& size, const std::function<QWidget*()>& make,
                const std::function<void(QWidget*)>& settle = {});

// The same at `width` and the height the widget asks for there, measured
// after `settle` ran.
void renderBoth(const QString& name, int width, const std::function<QWidget*()>& make,
                const std::function<void(QWidget*)>& settle = {});

// The widths of a card in the chat column: in the smallest window (800 px
// wide, where the column is narrowest), as the pictures are reviewed, and in
// a wide window.
inline constexpr int narrowCardWidth = 300;
inline constexpr int cardWidth = 380;
inline constexpr int wideCardWidth = 520;

// The same at each width of a card in the chat column: the picture at
// `cardWidth` under `name`, the others under `name` and "-<width>".
void renderBoth(const QString& name, const std::function<QWidget*()>& make,
                const std::function<void(QWidget*)>& settle = {});
