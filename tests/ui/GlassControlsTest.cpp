/*
 * Checks the round close button, the bolt avatar and the glass background, first as plain values
 * and then as pixels and clicks. The static derive() functions turn fields into a Display that is
 * compared without any widget. The widget tests then click at chosen points or render into an
 * image and sample single pixels. Tests that sample theme colours hold a LightTheme, because the
 * theme preference is shared by everything that uses Appearance::current().
 */
#include "support/QtPrinters.h"
#include "ui/BoltAvatar.h"
#include "ui/CloseCircleButton.h"
#include "ui/GlassControlModifier.h"

#include <QAccessible>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Scope guard for the shared theme preference. The destructor also runs when an ASSERT leaves the
// test early, so the next test does not inherit the light theme.
class LightTheme {
public:
    // The old preference is read in the initializer list, before the body overwrites it.
    LightTheme()
        : m_saved(Appearance::current().themePreference()) {
        Appearance::current().setThemePreference(QStringLiteral("light"));
    }
    ~LightTheme() { Appearance::current().setThemePreference(m_saved); }

private:
    QString m_saved;
};

// Whether `actual` is `expected` up to antialiasing noise.
bool near(const QColor& actual, const QColor& expected, int tolerance = 6) {
    // Each channel may differ by up to 6: 249 against 255 passes, 248 does not. Alpha is not
    // compared, so transparency needs its own check.
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

TEST(GlassControlsTest, CloseButtonVariants) {
    const CloseCircleButton::Display glass32 = CloseCircleButton::derive(32, true);
    EXPECT_EQ(glass32.size, QSize(32, 32));
    EXPECT_EQ(glass32.symbol, QStringLiteral("xmark"));
    EXPECT_EQ(glass32.symbolPointSize, 14);
    EXPECT_EQ(glass32.symbolWeight, QFont::Bold);
    EXPECT_EQ(glass32.symbolColor, PulseColor::PulseInk);
    // Stops the test here if the optional is empty, since the next lines dereference it.
    ASSERT_TRUE(glass32.glass.has_value());
    EXPECT_EQ(glass32.glass->shape.kind, GlassShape::Kind::circle);
    EXPECT_EQ(glass32.glass->lineWidth, 1);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(glass32.shadow, (ShadowStyle{ThemedColor::black(0.10), 6, QPointF(0, 2)}));
    EXPECT_EQ(glass32.accessibleName, QStringLiteral("Close"));
    EXPECT_EQ(CloseCircleButton::derive(44, true).size, QSize(44, 44));

    // The system variant is sized by the platform look, whatever diameter is asked for.
    const CloseCircleButton::Display system = CloseCircleButton::derive(32, false);
    EXPECT_EQ(system, CloseCircleButton::derive(60, false));
    EXPECT_FALSE(system.glass.has_value());
    EXPECT_FALSE(system.shadow.isVisible());
    EXPECT_EQ(system.accessibleName, QStringLiteral("Close"));
}

TEST(GlassControlsTest, GlassCloseButtonReactsOnItsWholeDiscOnly) {
    int presses = 0;
    CloseCircleButton button({40, true});
    QObject::connect(&button, &CloseCircleButton::clicked, [&presses] { ++presses; });
    button.show();
    ASSERT_EQ(button.size(), QSize(40, 40));

    // The disc has its centre at (20, 20) and a radius of 20. The point (3, 20) is 17 away and
    // counts; (1, 1) is about 27 away and does not.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 20)); // centre
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 20));  // near the rim
    EXPECT_EQ(presses, 2);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // corner, outside the disc
    EXPECT_EQ(presses, 2);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Close"));
    EXPECT_EQ(accessible->role(), QAccessible::Button);
}

TEST(GlassControlsTest, BoltAvatarAlwaysCarriesItsShadowAndGlowOnlyColoursIt) {
    const BoltAvatar::Display plain = BoltAvatar::derive({40, 22, false});
    const BoltAvatar::Display glowing = BoltAvatar::derive({40, 22, true});
    // The radius stays 12 without the glow; only the colour turns clear.
    EXPECT_EQ(plain.shadow.radius, 12);
    EXPECT_EQ(glowing.shadow.radius, 12);
    EXPECT_EQ(plain.shadow.offset, QPointF(0, 0));
    EXPECT_TRUE(plain.shadow.color.isClear());
    EXPECT_EQ(glowing.shadow.color, ThemedColor(PulseColor::PulseBlue, 0.3));
    EXPECT_EQ(plain.size, QSize(40, 40));
    EXPECT_EQ(plain.circle, PulseColor::PulseBlue);
    EXPECT_EQ(plain.symbol, QStringLiteral("bolt.fill"));
    EXPECT_EQ(plain.symbolPointSize, 22);
    EXPECT_EQ(plain.symbolColor, ThemedColor::white());
}

TEST(GlassControlsTest, BoltAvatarPaintsAWhiteBoltOnTheAccentDiscWithAnOptionalHalo) {
    // Declared first so that it is destroyed last, after the widgets that use the theme.
    LightTheme light;
    // Drawn through a host without a window background (a shadow is drawn by
    // the avatar's parent), so what lies outside the disc shows.
    QWidget host;
    host.resize(64, 64);
    // Declared after its parent, so it is destroyed first and detaches itself; the host never
    // tries to delete this stack object.
    BoltAvatar avatar({64, 34, false}, &host);
    auto draw = [&host] {
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the alpha checks below need a transparent
        // start.
        image.fill(Qt::transparent);
        host.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    QImage image = draw();
    ASSERT_EQ(image.size(), QSize(64, 64));
    const QColor blue = PulsePalette::color(PulseColor::PulseBlue, ColorScheme::light);
    EXPECT_TRUE(near(image.pixelColor(10, 32), blue));      // the disc, left of the bolt
    EXPECT_TRUE(near(image.pixelColor(32, 32), Qt::white)); // the bolt's middle
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);           // outside the disc: nothing

    // The halo shows as a faint blue outside the disc.
    avatar.setFields({64, 34, true});
    image = draw();
    // About 41 from the centre, so some 9 past the rim of radius 32 and within the shadow radius
    // of 12.
    const QColor halo = image.pixelColor(3, 3);
    EXPECT_GT(halo.alpha(), 0);
    // The glow colour has an opacity of 0.3, which is at most about 76 of 255.
    EXPECT_LT(halo.alpha(), 80);
    EXPECT_GT(halo.blue(), halo.red());
}

TEST(GlassControlsTest, GlassBackgroundTintsAndOutlinesItsShape) {
    LightTheme light;
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        GlassControlModifier{GlassShape::capsule(), 1}.paint(painter, QRectF(0, 0, 40, 20));
    }
    // Inside: the translucent light tint over black gives a light grey; the
    // corners stay outside the capsule.
    EXPECT_GT(image.pixelColor(20, 15).lightness(), 120);
    // The upper bound shows that the tint is not opaque white.
    EXPECT_LT(image.pixelColor(20, 15).lightness(), 250);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
}
