/*
 * Checks a bar that shows how much of a macro is left or over, from its derived texts and colours
 * to its painted pixels and pulsing glow. Fields hold a label, the eaten value, the projected
 * value, the target and a colour; derive() turns them into a Display, and the widget paints and
 * animates from the same fields. Being more than 5 over a target switches the bar to the bad
 * colour and starts the pulse. The animation tests wait on real timers, and tests that paint or
 * animate hold an AppearanceGuard because theme and motion settings are shared.
 */
#include "ui/MacroLeftBar.h"

#include "platform/WindowCoverage.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "ui/CachedGlowEffect.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsEffect>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Scope guard that pins the light theme and full motion, then restores both. With reduced motion
// left on, the pulse would not run and the waits for a glow strength would fail.
class AppearanceGuard {
public:
    AppearanceGuard()
        : m_preference(Appearance::current().themePreference())
        , m_reduceMotion(Appearance::current().reduceMotion()) {
        Appearance::current().setThemePreference(QStringLiteral("light"));
        Appearance::current().setReduceMotion(false);
    }
    ~AppearanceGuard() {
        Appearance::current().setThemePreference(m_preference);
        Appearance::current().setReduceMotion(m_reduceMotion);
    }

private:
    QString m_preference;
    bool m_reduceMotion;
};

const ThemedColor kInk = PulseColor::PulseInk;
const ThemedColor kSoft = PulseColor::PulseInkSoft;
const ThemedColor kMute = PulseColor::PulseInkMute;
const ThemedColor kBad = PulseColor::PulseBad;
const ThemedColor kFat = PulseColor::PulseFat;

// Compares red, green and blue only; a difference in alpha goes unnoticed.
bool near(const QColor& a, const QColor& b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Blends a translucent colour onto an opaque one: each channel is top * a + below * (1 - a). With
// a = 0.5, 200 over 100 gives 150. The result is opaque.
QColor over(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

} // namespace

TEST(MacroLeftBarTest, DerivedDisplay) {
    struct Case {
        const char* name;
        MacroLeftBar::Fields fields;
        QString amount;
        ThemedColor amountColor;
        // Empty when no target text is shown, which holds for a target of 0 and for every case
        // that is over.
        std::optional<QString> target;
        QString word;
        ThemedColor wordColor;
        double valueFraction;
        // Set only when the projection lies beyond the eaten value; equal or lower projections
        // give no value.
        std::optional<double> projected;
        ThemedColor valueFill;
        // True from 6 over a real target. It drives the bad colours and, unless motion is reduced,
        // the pulse.
        bool wellOver;
        QString accessible;
    };
    // The amount is the distance between target and value without its sign, and the word says
    // which side it is on: 50 - 56 = -6 reads "6g over". The fraction is value / target held to
    // 0..1, so 20 of 50 is 0.4, 55 of 50 is 1 and -20 of 50 is 0. A target of 0 gives the fraction
    // 0 rather than a division by zero, and 10 eaten against it is over but not well over.
    const Case cases[] = {
        {"no target, nothing eaten",
         {"FAT", 0, 0, 0, kFat},
         "0g",
         kInk,
         std::nullopt,
         "left",
         kMute,
         0,
         std::nullopt,
         kFat,
         false,
         "Fat. 0 grams left of 0."},
        {"no target, something eaten",
         {"FAT", 10, 10, 0, kFat},
         "10g",
         kSoft,
         std::nullopt,
         "over",
         kMute,
         0,
         std::nullopt,
         kFat,
         false,
         "Fat. 10 grams over target."},
        {"exactly 5 over",
         {"FAT", 55, 55, 50, kFat},
         "5g",
         kSoft,
         std::nullopt,
         "over",
         kMute,
         1,
         std::nullopt,
         kFat,
         false,
         "Fat. 5 grams over target."},
        {"exactly 6 over",
         {"FAT", 56, 56, 50, kFat},
         "6g",
         kBad,
         std::nullopt,
         "over",
         kBad,
         1,
         std::nullopt,
         kBad,
         true,
         "Fat. 6 grams over target."},
        {"at target",
         {"FAT", 50, 50, 50, kFat},
         "0g",
         kInk,
         "/50g",
         "left",
         kMute,
         1,
         std::nullopt,
         kFat,
         false,
         "Fat. 0 grams left of 50."},
        {"projected below value",
         {"FAT", 20, 10, 50, kFat},
         "30g",
         kInk,
         "/50g",
         "left",
         kMute,
         0.4,
         std::nullopt,
         kFat,
         false,
         "Fat. 30 grams left of 50."},
        {"projected past target",
         {"FAT", 20, 70, 50, kFat},
         "30g",
         kInk,
         "/50g",
         "left",
         kMute,
         0.4,
         1.0,
         kFat,
         false,
         "Fat. 30 grams left of 50."},
        {"negative value",
         {"FAT", -20, -20, 50, kFat},
         "70g",
         kInk,
         "/50g",
         "left",
         kMute,
         0,
         std::nullopt,
         kFat,
         false,
         "Fat. 70 grams left of 50."},
        {"mixed-case label",
         {"protein", 120, 120, 150, kFat},
         "30g",
         kInk,
         "/150g",
         "left",
         kMute,
         0.8,
         std::nullopt,
         kFat,
         false,
         "Protein. 30 grams left of 150."},
    };
    for (const Case& c : cases) {
        // Names the failing case, as all of them share the same check lines.
        SCOPED_TRACE(c.name);
        // The second argument is the reduced motion setting, off here.
        const MacroLeftBar::Display d = MacroLeftBar::derive(c.fields, false);
        EXPECT_EQ(d.amountText, c.amount);
        EXPECT_EQ(d.amountColor, c.amountColor) << d.amountColor.describe().toStdString();
        EXPECT_EQ(d.targetText, c.target);
        EXPECT_EQ(d.wordText, c.word);
        EXPECT_EQ(d.wordColor, c.wordColor) << d.wordColor.describe().toStdString();
        EXPECT_DOUBLE_EQ(d.valueFraction, c.valueFraction);
        EXPECT_EQ(d.projectedFraction, c.projected);
        EXPECT_EQ(d.valueFill, c.valueFill);
        // Follows the macro's own colour even when the value's fill has turned bad, as in the case
        // of 6 over.
        EXPECT_EQ(d.projectedFill, c.fields.color.opacity(0.5));
        EXPECT_EQ(d.trackFill, PulseColor::PulseSurface2);
        EXPECT_EQ(d.wellOver, c.wellOver);
        EXPECT_EQ(d.glowPulses, c.wellOver);
        // Reduced motion stops the pulse in every case, well over or not.
        EXPECT_FALSE(MacroLeftBar::derive(c.fields, true).glowPulses);
        EXPECT_EQ(d.accessibleLabel, c.accessible);
        EXPECT_EQ(d.labelText, c.fields.label.toUpper());
    }
}

TEST(MacroLeftBarTest, GlowRunsFromNoneToFullAndIsClearWithoutPulse) {
    // 62 of 50 is 12 over, so the glow is available; its argument is the pulse strength from 0 to
    // 1.
    const MacroLeftBar::Display over = MacroLeftBar::derive({"FAT", 62, 62, 50, kFat}, false);
    EXPECT_EQ(over.glow(1), (ShadowStyle{ThemedColor(PulseColor::PulseBad, 0.6), 10, {}}));
    EXPECT_FALSE(over.glow(0).isVisible());
    // Full strength still shows nothing if motion is reduced or, on the next line, if the bar is
    // only 5 over.
    EXPECT_FALSE(MacroLeftBar::derive({"FAT", 62, 62, 50, kFat}, true).glow(1).isVisible());
    EXPECT_FALSE(MacroLeftBar::derive({"FAT", 55, 55, 50, kFat}, false).glow(1).isVisible());
}

TEST(MacroLeftBarTest, BarShowsEatenProjectedAndTrackInTheirColours) {
    AppearanceGuard guard;
    const QColor fat = PulsePalette::color(PulseColor::PulseFat, ColorScheme::light);
    const QColor track = PulsePalette::color(PulseColor::PulseSurface2, ColorScheme::light);
    QColor half = fat;
    half.setAlphaF(0.5f);

    // On a width of 200 the eaten part ends at 80 and the projected part at 140, so the samples at
    // 40, 110 and 180 each fall well inside one zone.
    MacroLeftBar bar({"FAT", 20, 35, 50, kFat}); // eaten 40 %, projected 70 %
    bar.resize(200, bar.sizeHint().height());
    QImage image = bar.grab().toImage();
    // The middle one of the bar's three pixel rows, away from its antialiased edges.
    const int y = image.height() - 2; // the 3-point bar is the last row of the view
    EXPECT_TRUE(near(image.pixelColor(40, y), fat));
    // The projected fill is half transparent, so the expected colour has to be mixed with the
    // track beneath it.
    EXPECT_TRUE(near(image.pixelColor(110, y), over(half, track)));
    EXPECT_TRUE(near(image.pixelColor(180, y), track));

    // The bar has never been shown, so the new fraction must apply at once; the sample at 190 is
    // at 95 % of the width.
    bar.setFields({"FAT", 62, 62, 50, kFat}); // well over: all of it in PulseBad
    image = bar.grab().toImage();
    const QColor bad = PulsePalette::color(PulseColor::PulseBad, ColorScheme::light);
    EXPECT_TRUE(near(image.pixelColor(40, y), bad));
    EXPECT_TRUE(near(image.pixelColor(190, y), bad));
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("Fat. 12 grams over target."));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Fat. 12 grams over target."));
    // Assistive technology gets one sentence for the whole bar, not separate pieces.
    EXPECT_EQ(accessible->childCount(), 0);
}

TEST(MacroLeftBarTest, WellOverBarPulsesOnScreenUntilMotionIsReduced) {
    AppearanceGuard guard;
    MacroLeftBar bar({"FAT", 62, 62, 50, kFat});
    EXPECT_FALSE(bar.isGlowAnimating()); // not on screen yet
    bar.resize(200, bar.sizeHint().height());
    bar.show();
    // Checked without waiting: the animation has to start within show() itself.
    EXPECT_TRUE(bar.isGlowAnimating());
    ASSERT_TRUE(waitUntil([&bar] { return bar.glowStrength() > 0.5; }));
    ASSERT_NE(bar.graphicsEffect(), nullptr);
    EXPECT_TRUE(bar.graphicsEffect()->isEnabled());

    // The change must reach the bar within this call, as the next lines do not wait. Strength
    // drops to 0 and the effect is switched off, so no frozen glow remains.
    Appearance::current().setReduceMotion(true);
    EXPECT_FALSE(bar.isGlowAnimating());
    EXPECT_EQ(bar.glowStrength(), 0);
    EXPECT_FALSE(bar.graphicsEffect()->isEnabled());

    Appearance::current().setReduceMotion(false);
    EXPECT_TRUE(bar.isGlowAnimating());

    // 55 of 50 sits on the boundary, where the bar still reads "over" but the pulse must end.
    bar.setFields({"FAT", 55, 55, 50, kFat}); // 5 over: no longer well over
    EXPECT_FALSE(bar.isGlowAnimating());
    EXPECT_FALSE(bar.graphicsEffect()->isEnabled());
}

TEST(MacroLeftBarTest, PulseFadesOneGlowImageAndRestsWhileTheBarCannotBeSeen) {
    AppearanceGuard guard;
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the content, which in turn owns the bar, so all of them
    // go when the area does.
    auto* content = new QWidget;
    content->resize(220, 600);
    auto* bar = new MacroLeftBar({"FAT", 62, 62, 50, kFat}, content);
    bar->setGeometry(10, 20, 200, bar->sizeHint().height());
    area.setWidget(content);
    area.resize(240, 120);
    area.show();

    // Dozens of frames through the whole pulse, one blur.
    ASSERT_TRUE(waitUntil([bar] { return bar->glowStrength() > 0.9; }, 3000));
    // Waiting for a high strength and then a low one makes sure that nearly the whole range of the
    // pulse has been drawn before the builds are counted.
    ASSERT_TRUE(waitUntil([bar] { return bar->glowStrength() < 0.1; }, 3000));
    // Gives null if the effect is of another class, which the next check catches.
    auto* glow = qobject_cast<CachedGlowEffect*>(bar->graphicsEffect());
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->builds(), 1);
    EXPECT_EQ(glow->color().rgb(),
              PulsePalette::color(PulseColor::PulseBad, ColorScheme::light).rgb());
    // The strength is below 0.1 at this point, yet the colour keeps its full opacity of 0.6. The
    // fade is therefore applied apart from the colour, which is what lets one blurred image serve
    // every frame.
    EXPECT_NEAR(glow->color().alphaF(), 0.6, 0.01);
    EXPECT_EQ(glow->reach(), 20);

    // Scrolled away: the pulse rests; scrolled back, it goes on.
    area.verticalScrollBar()->setValue(400);
    ASSERT_TRUE(waitUntil([bar] { return !bar->isGlowAnimating(); }, 1000));
    const double rested = bar->glowStrength();
    QTest::qWait(150);
    // Out of sight, the strength is held where it was, unlike reduced motion, which sets it to 0.
    EXPECT_EQ(bar->glowStrength(), rested);
    area.verticalScrollBar()->setValue(0);
    ASSERT_TRUE(waitUntil([bar] { return bar->isGlowAnimating(); }, 1000));

    // Minimised: it rests, and looks again on its own once the window is back.
    area.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(waitUntil([bar] { return !bar->isGlowAnimating(); }, 1000));
    area.setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(waitUntil([bar] { return bar->isGlowAnimating(); }, 2000));

    // Wholly covered by other windows, as the display reports it: it rests,
    // and goes on once any of the window shows again.
    WindowCoverage::setFullyCovered(area.windowHandle(), true);
    ASSERT_TRUE(waitUntil([bar] { return !bar->isGlowAnimating(); }, 1000));
    WindowCoverage::setFullyCovered(area.windowHandle(), false);
    ASSERT_TRUE(waitUntil([bar] { return bar->isGlowAnimating(); }, 2000));

    // Hidden: no timer at all until it is shown again.
    area.hide();
    // Hiding and showing take effect at once, so these checks do not wait as the ones for
    // scrolling and covering do.
    EXPECT_FALSE(bar->isGlowAnimating());
    area.show();
    EXPECT_TRUE(bar->isGlowAnimating());

    // A new look blurs again; the dark scheme's colour comes in with it.
    Appearance::current().setThemePreference(QStringLiteral("dark"));
    // The colour changes together with the theme, while the blur is waited for below. At least 2
    // builds are accepted, since the exact number is not fixed.
    EXPECT_EQ(glow->color().rgb(),
              PulsePalette::color(PulseColor::PulseBad, ColorScheme::dark).rgb());
    ASSERT_TRUE(waitUntil([glow] { return glow->builds() >= 2; }, 3000));
}

// The pulse only fades the glow: the bar's label, numbers and bar are drawn
// once for their look, and so are those of a bar beside it that the glow
// reaches over, however many frames go by. New numbers draw them again.
TEST(MacroLeftBarTest, PulseDrawsTheBarsTextOncePerLook) {
    AppearanceGuard guard;
    QWidget host;
    host.resize(420, 80);
    auto* over = new MacroLeftBar({"FAT", 62, 62, 50, kFat}, &host);
    auto* beside = new MacroLeftBar({"CARBS", 100, 100, 200, kFat}, &host);
    over->setGeometry(10, 20, 180, over->sizeHint().height());
    // The first bar ends at x = 190 and this one starts at 200. The gap of 10 is less than the
    // glow's reach of 20, so the glow overlaps this bar.
    beside->setGeometry(200, 20, 180, beside->sizeHint().height());
    host.show();
    ASSERT_TRUE(waitUntil([over] { return over->glowStrength() > 0.9; }, 3000));
    ASSERT_TRUE(waitUntil([over] { return over->glowStrength() < 0.1; }, 3000));
    EXPECT_EQ(over->drawings(), 1);
    EXPECT_EQ(beside->drawings(), 1);

    beside->setFields({"CARBS", 120, 120, 200, kFat});
    // 120 of 200 is 0.6. The exact comparison works only if the easing ends on the target value
    // itself and not just close to it.
    ASSERT_TRUE(waitUntil([beside] { return beside->drawnValueFraction() == 0.6; }, 3000));
    // Lets a repaint that is still queued happen before the count is taken; otherwise it could be
    // mistaken for one caused by the pulse.
    QApplication::processEvents();
    const int drawn = beside->drawings();
    EXPECT_GT(drawn, 1);
    // Another rise of the neighbour's glow must leave both counts as they are.
    ASSERT_TRUE(waitUntil([over] { return over->glowStrength() > 0.9; }, 3000));
    EXPECT_EQ(beside->drawings(), drawn);
    EXPECT_EQ(over->drawings(), 1);
}

TEST(MacroLeftBarTest, GlowBlurFallsOffOverItsRadius) {
    // A single opaque pixel at 30 in an empty row, so what remains after the blur is its falloff.
    // Index 25 is 5 away, 20 is 10 away and 18 is 12 away, just past the radius.
    QImage dot(61, 1, QImage::Format_Alpha8);
    dot.fill(0);
    dot.scanLine(0)[30] = 255;
    // Blurs the image in place.
    CachedGlowEffect::blurAlpha(dot, 10);
    const uchar* line = dot.constScanLine(0);
    EXPECT_GT(line[30], line[25]);
    EXPECT_GT(line[25], line[20]);
    EXPECT_NEAR(line[25], line[35], 1); // even on both sides
    EXPECT_LE(line[18], 2);             // gone past the radius
}

TEST(MacroLeftBarTest, NewNumbersEaseTheBarOnScreen) {
    AppearanceGuard guard;
    MacroLeftBar bar({"PROTEIN", 30, 30, 150, PulseColor::PulseProtein});
    bar.resize(200, bar.sizeHint().height());
    // 30 of 150. The first value is in place from construction and does not ease in from 0.
    EXPECT_DOUBLE_EQ(bar.drawnValueFraction(), 0.2);
    bar.show();
    bar.setFields({"PROTEIN", 120, 120, 150, PulseColor::PulseProtein});
    // The target is 120 of 150, or 0.8. Once the bar is shown, a change starts from the old
    // fraction, so the value read right after it must still be lower.
    EXPECT_LT(bar.drawnValueFraction(), 0.8); // not there at once
    ASSERT_TRUE(waitUntil([&bar] { return std::abs(bar.drawnValueFraction() - 0.8) < 1e-9; }));
}
