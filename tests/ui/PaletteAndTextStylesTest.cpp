/*
 * Checks how days are written in different locales, how palette colours resolve under the current
 * theme, and what the fonts, the eyebrow style, the narrowing column and the headline breaking
 * produce. Several tests run a table of cases against fixed expected values, while others go
 * through a live label or window to see that a change reaches the widget. The theme is shared by
 * the whole process, so a test that sets it holds an AppearanceGuard from its first line.
 * Expectations that depend on the machine, such as the desktop's scheme and the installed fonts,
 * are asked for at run time.
 */
#include "platform/DateText.h"
#include "support/QtPrinters.h"
#include "ui/Appearance.h"
#include "ui/FunnelColumnModifier.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QSet>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Leaves the shared appearance as it found it.
class AppearanceGuard {
public:
    // The settings are read here, so the guard must stand before the first change in a test.
    AppearanceGuard()
        : m_preference(Appearance::current().themePreference())
        , m_reduceMotion(Appearance::current().reduceMotion()) {}
    // Also runs when an ASSERT leaves the test early. Locals declared after the guard, such as a
    // label or a signal spy, are gone by then and do not see the settings change back.
    ~AppearanceGuard() {
        Appearance::current().setThemePreference(m_preference);
        Appearance::current().setReduceMotion(m_reduceMotion);
    }

private:
    // The preference is kept and not the scheme it led to, so "device" is put back as "device" and
    // goes on following the desktop.
    QString m_preference;
    bool m_reduceMotion;
};

} // namespace

// Each style in the order, punctuation and words of its locale: day first,
// month first and year first, with and without the weekday and the year.
// The C locale writes the fields in the order the style names them. A text
// that is no day key comes back as it is.
TEST(DateTextTest, EachStyleWritesTheDayAsTheLocaleOrdersIt) {
    using Style = DateText::Style;
    // A day above 12 cannot pass for a month, so swapped fields show up. The date is a Thursday,
    // hence "Do.", "qui." and "tors" below.
    const QDate day(2026, 12, 17);
    // One row per locale and one column per style. The texts are written out in full, so different
    // locale data in Qt, such as a changed abbreviation, can call for new expectations here.
    const struct {
        QLocale locale;
        const char* weekdayDayMonth;
        const char* dayMonth;
        const char* dayMonthShortYear;
        const char* dayMonthYear;
        const char* weekdayDayMonthYear;
        const char* medium;
    } cases[] = {
        {QLocale::c(), "Thu 17 Dec", "17 Dec", "17 Dec 26", "17 Dec 2026", "Thu 17 Dec 2026",
         "17 Dec 2026"},
        // Day first.
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Thu, 17 Dec", "17 Dec", "17 Dec 26",
         "17 Dec 2026", "Thu, 17 Dec 2026", "17 Dec 2026"},
        {QLocale(QLocale::German, QLocale::Germany), "Do., 17. Dez.", "17. Dez.", "17. Dez. 26",
         "17. Dez. 2026", "Do., 17. Dez. 2026", "17.12.2026"},
        // Words between the fields, which a pattern must not read as fields.
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "qui., 17 de dez.", "17 de dez.",
         "17 de dez. de 26", "17 de dez. de 2026", "qui., 17 de dez. de 2026",
         "17 de dez. de 2026"},
        // Month first.
        {QLocale(QLocale::English, QLocale::UnitedStates), "Thu, Dec 17", "Dec 17", "Dec 17, 26",
         "Dec 17, 2026", "Thu, Dec 17, 2026", "Dec 17, 2026"},
        // Year first in the short date.
        {QLocale(QLocale::Swedish, QLocale::Sweden), "tors 17 dec.", "17 dec.", "17 dec. 26",
         "17 dec. 2026", "tors 17 dec. 2026", "17 dec. 2026"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "12月17日(木)", "12月17日", "26年12月17日",
         "2026年12月17日", "2026年12月17日(木)", "2026/12/17"},
        {QLocale(QLocale::Chinese, QLocale::China), "12月17日周四", "12月17日", "26年12月17日",
         "2026年12月17日", "2026年12月17日周四", "2026年12月17日"},
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "12월 17일 (목)", "12월 17일",
         "26년 12월 17일", "2026년 12월 17일", "2026년 12월 17일 (목)", "2026. 12. 17."},
        {QLocale(QLocale::Hungarian, QLocale::Hungary), "dec. 17., Cs", "dec. 17.", "26. dec. 17.",
         "2026. dec. 17.", "2026. dec. 17., Cs", "2026. dec. 17."},
        {QLocale(QLocale::Lithuanian, QLocale::Lithuania), "12-17, kt", "12-17", "26-12-17",
         "2026-12-17", "2026-12-17, kt", "2026-12-17"},
    };
    for (const auto& c : cases) {
        // The loops share the same assertions, so the trace is what names the locale in a failure.
        SCOPED_TRACE(c.locale.name().toStdString());
        // Ties each style to its column. A new style needs a member in the struct, a text in each
        // row and an entry here; without the entry it would go untested.
        const std::pair<Style, const char*> styles[] = {
            {Style::weekdayDayMonth, c.weekdayDayMonth},
            {Style::dayMonth, c.dayMonth},
            {Style::dayMonthShortYear, c.dayMonthShortYear},
            {Style::dayMonthYear, c.dayMonthYear},
            {Style::weekdayDayMonthYear, c.weekdayDayMonthYear},
            {Style::medium, c.medium},
        };
        for (const auto& [style, text] : styles) {
            EXPECT_EQ(DateText::format(day, style, c.locale), QString::fromUtf8(text));
            // The same day given as an ISO key must take the same path to the same text.
            EXPECT_EQ(DateText::dayKey(QStringLiteral("2026-12-17"), style, c.locale),
                      QString::fromUtf8(text));
            // A date field's display reads back the day it wrote.
            if (style == Style::dayMonthYear || style == Style::weekdayDayMonthYear ||
                style == Style::medium) {
                // Only styles with a four-digit year can make the round trip: "17 Dec" has no year
                // and "26" does not tell the century. For Brazil the pattern must also treat the
                // "de" in "17 de dez. de 2026" as plain words, or its d would be read as a day.
                EXPECT_EQ(c.locale.toDate(DateText::format(day, style, c.locale),
                                          DateText::pattern(style, c.locale)),
                          day);
            }
        }
    }
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    // Each key fails for its own reason: it is empty, has a month 13, lacks the padding zeros, is
    // a word, or carries a time after the day.
    for (const char* key : {"", "2026-13-01", "2026-1-7", "tomorrow", "2026-12-17T08:00:00Z"})
        EXPECT_EQ(DateText::dayKey(QString::fromUtf8(key), Style::dayMonthYear, british),
                  QString::fromUtf8(key));
}

TEST(PaletteTest, TwentyFiveSharedColoursReadTwentyFourAssetsThatExistInBothSchemes) {
    // Stops the test at once, since the count of assets below makes sense only for 25 colours.
    ASSERT_EQ(PulsePalette::all().size(), 25);
    QSet<QString> assets;
    for (PulseColor color : PulsePalette::all()) {
        const QString asset = PulsePalette::assetName(color);
        // The set keeps each asset name once. Two colours share the blue asset, so 25 colours
        // leave 24 names.
        assets.insert(asset);
        const ColorAsset pair = PulsePalette::asset(asset);
        EXPECT_TRUE(pair.light.isValid()) << asset.toStdString();
        EXPECT_TRUE(pair.dark.isValid()) << asset.toStdString();
        EXPECT_EQ(PulsePalette::color(color, ColorScheme::light), pair.light);
        EXPECT_EQ(PulsePalette::color(color, ColorScheme::dark), pair.dark);
    }
    EXPECT_EQ(assets.size(), 24);
    // Text must stand apart from the background in both schemes.
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Lightness runs from 0 to 255, so the gap of more than 180 asked for below forces one
        // colour to be nearly dark and the other nearly light.
        const int ink = PulsePalette::color(PulseColor::PulseInk, scheme).lightness();
        const int bg = PulsePalette::color(PulseColor::PulseBg, scheme).lightness();
        EXPECT_GT(std::abs(ink - bg), 180);
    }
}

TEST(PaletteTest, ProteinIsItsOwnNameForTheBlueAsset) {
    EXPECT_EQ(PulsePalette::assetName(PulseColor::PulseProtein), QStringLiteral("PulseBlue"));
    EXPECT_EQ(PulsePalette::name(PulseColor::PulseProtein), QStringLiteral("PulseProtein"));
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        EXPECT_EQ(PulsePalette::color(PulseColor::PulseProtein, scheme),
                  PulsePalette::color(PulseColor::PulseBlue, scheme));
    // Equality goes by the palette name and not by the resolved colour: these two paint the same
    // and still count as different.
    EXPECT_FALSE(ThemedColor(PulseColor::PulseProtein) == ThemedColor(PulseColor::PulseBlue));
}

TEST(PaletteTest, ThemedColourFollowsTheThemePreference) {
    AppearanceGuard guard;
    Appearance& appearance = Appearance::current();
    // Made once, ahead of the loop, so each pass shows that resolve() reads the scheme in force at
    // that moment and not the one at construction.
    const ThemedColor ink(PulseColor::PulseInk, 0.5);

    struct Case {
        const char* preference;
        ColorScheme expected;
    };
    // Read from the machine, so the cases that follow the desktop hold on a light and on a dark
    // one.
    const ColorScheme desktop = Appearance::desktopColorScheme();
    const Case cases[] = {
        {"light", ColorScheme::light},
        {"dark", ColorScheme::dark},
        {"device", desktop},
        {"sepia", desktop}, // unknown values follow the desktop
        {"", desktop},
    };
    for (const Case& c : cases) {
        appearance.setThemePreference(QString::fromLatin1(c.preference));
        EXPECT_EQ(appearance.colorScheme(), c.expected) << c.preference;
        QColor expected = PulsePalette::asset(QStringLiteral("PulseInk")).in(c.expected);
        expected.setAlphaF(0.5f);
        EXPECT_EQ(ink.resolve(), expected) << c.preference;
    }
}

TEST(PaletteTest, SchemeChangesAreAnnouncedOnceAndRepaintFollowers) {
    AppearanceGuard guard;
    Appearance& appearance = Appearance::current();
    // Set before the spies are attached, so this change is not counted and the step to dark is a
    // real one whatever the theme was before.
    appearance.setThemePreference(QStringLiteral("light"));
    QSignalSpy schemes(&appearance, &Appearance::colorSchemeChanged);
    QSignalSpy preferences(&appearance, &Appearance::themePreferenceChanged);

    PulseLabel label(QStringLiteral("Hello"));
    label.setColor(PulseColor::PulseInk);
    appearance.setThemePreference(QStringLiteral("dark"));
    // Setting the same preference again must send neither signal, which keeps both counts at 1.
    appearance.setThemePreference(QStringLiteral("dark"));
    EXPECT_EQ(schemes.count(), 1);
    EXPECT_EQ(preferences.count(), 1);
    // No events are processed in between, so the label must have taken the new colour by the time
    // the setter returned.
    EXPECT_EQ(label.palette().color(QPalette::WindowText),
              PulsePalette::color(PulseColor::PulseInk, ColorScheme::dark));

    // A new preference that resolves to the same scheme says nothing about the scheme.
    const QString same = Appearance::desktopColorScheme() == ColorScheme::dark
                             ? QStringLiteral("device")
                             : QStringLiteral("dark");
    // On a dark desktop this moves from "dark" to "device"; on a light one it sets "dark" once
    // more. The preference count would therefore differ between machines, and only the scheme
    // count is checked.
    appearance.setThemePreference(same);
    EXPECT_EQ(schemes.count(), 1);
}

// The thread is joined before any font is asked for, so the fonts are built from families that
// were stored by a thread that has already ended.
TEST(PaletteTest, TheTypeScaleTakesTheInstalledFamiliesAlsoWhenLookedUpOnAnotherThread) {
    // As the app does ahead of its first screen (each test runs in a process
    // of its own, so the look-up is this thread's).
    std::thread([] { PulseFont::resolveFamilies(); }).join();
    // The system font may name an alias; QFontInfo gives the family that was really matched, and
    // the type scale is expected to carry that one.
    const auto installed = [](QFontDatabase::SystemFont which) {
        return QFontInfo(QFontDatabase::systemFont(which)).family();
    };
    // The list must hold exactly this one family, so an added fallback would fail as well.
    EXPECT_EQ(PulseFont::makeSystem(14, QFont::Normal).families(),
              QStringList{installed(QFontDatabase::GeneralFont)});
    EXPECT_EQ(
        PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospaced).families(),
        QStringList{installed(QFontDatabase::FixedFont)});
    // The application's own font is the system font still, untouched.
    EXPECT_EQ(QApplication::font().families(),
              QFontDatabase::systemFont(QFontDatabase::GeneralFont).families());
}

TEST(PaletteTest, TypeScaleSizesWeightsAndFamilies) {
    struct Case {
        const QFont& font;
        int size;
        QFont::Weight weight;
        bool monospaced;
    };
    const Case cases[] = {
        {PulseFont::heavy30(), 30, QFont::ExtraBold, false},
        {PulseFont::bold22(), 22, QFont::Bold, false},
        {PulseFont::heavy17(), 17, QFont::ExtraBold, false},
        {PulseFont::heavy15(), 15, QFont::ExtraBold, false},
        {PulseFont::heavy14(), 14, QFont::ExtraBold, false},
        {PulseFont::regular17(), 17, QFont::Normal, false},
        {PulseFont::medium16(), 16, QFont::Medium, false},
        {PulseFont::regular14(), 14, QFont::Normal, false},
        {PulseFont::bold11(), 11, QFont::Bold, false},
        {PulseFont::bold9(), 9, QFont::Bold, false},
        {PulseFont::medium10(), 10, QFont::Medium, false},
        {PulseFont::digitsHeavy30(), 30, QFont::ExtraBold, false},
        {PulseFont::digitsHeavy22(), 22, QFont::ExtraBold, false},
        {PulseFont::digitsHeavy16(), 16, QFont::ExtraBold, false},
        {PulseFont::monoMedium13(), 13, QFont::Medium, true},
        {PulseFont::monoBold12(), 12, QFont::Bold, true},
        {PulseFont::monoRegular12(), 12, QFont::Normal, true},
        {PulseFont::monoBold10(), 10, QFont::Bold, true},
        {PulseFont::monoBold9(), 9, QFont::Bold, true},
    };
    for (const Case& c : cases) {
        // A font sized in points reports a pixel size of -1, so this also holds the scale to
        // pixels.
        EXPECT_EQ(c.font.pixelSize(), c.size) << c.font.toString().toStdString();
        EXPECT_EQ(c.font.weight(), c.weight) << c.font.toString().toStdString();
        // Fixed pitch by what the glyphs measure: the font database's own
        // flag is wrong for some monospace families (Noto Sans Mono).
        const QFontMetricsF metrics(c.font);
        // Compares a narrow glyph with a wide one, twice. The proportional fonts must fail this
        // comparison, including the digit fonts, whose figures alone are of equal width.
        const bool sameAdvances = metrics.horizontalAdvance(QLatin1Char('i')) ==
                                      metrics.horizontalAdvance(QLatin1Char('W')) &&
                                  metrics.horizontalAdvance(QLatin1Char('.')) ==
                                      metrics.horizontalAdvance(QLatin1Char('M'));
        EXPECT_EQ(sameAdvances, c.monospaced) << c.font.toString().toStdString();
    }
    // Built once and shared.
    EXPECT_EQ(&PulseFont::monoBold12(), &PulseFont::monoBold12());
    EXPECT_EQ(PulseFont::heavy30().stretch(), int(QFont::Unstretched));
    // Figures line up in columns.
    const QFontMetricsF digits(PulseFont::digitsHeavy22());
    // In proportional figures a 1 is usually narrower than an 8; over four digits the difference
    // would add up and break the column.
    EXPECT_DOUBLE_EQ(digits.horizontalAdvance(QStringLiteral("1111")),
                     digits.horizontalAdvance(QStringLiteral("8888")));
}

TEST(PaletteTest, EyebrowShowsAnyTextInCapitalsWithTracking) {
    AppearanceGuard guard;
    Appearance::current().setThemePreference(QStringLiteral("light"));
    PulseLabel label(QStringLiteral("One last Step"));
    PulseEyebrow{PulseColor::PulseBlue}.apply(&label);

    // The capitals are a property of the font, so the label still hands out the text as it was
    // written.
    EXPECT_EQ(label.text(), QStringLiteral("One last Step"));
    EXPECT_EQ(label.font().capitalization(), QFont::AllUppercase);
    EXPECT_EQ(label.font().pixelSize(), 11);
    EXPECT_EQ(label.font().weight(), QFont::Bold);
    EXPECT_EQ(label.font().letterSpacingType(), QFont::AbsoluteSpacing);
    // With steps of 1/64, 1.1 becomes 70/64 = 1.09375, which is off by about 0.006 and well within
    // the tolerance.
    EXPECT_NEAR(label.font().letterSpacing(), 1.1, 1.0 / 64); // Qt keeps 1/64 steps
    EXPECT_EQ(label.palette().color(QPalette::WindowText),
              PulsePalette::color(PulseColor::PulseBlue, ColorScheme::light));

    // What is drawn is the capitals: the mixed-case text measures like its upper case.
    const QFontMetricsF metrics(label.font());
    // The copy keeps size, weight and letter spacing and drops only the capitals, so any
    // difference in width would come from the letters themselves.
    QFont plain = label.font();
    plain.setCapitalization(QFont::MixedCase);
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(label.text()),
                     QFontMetricsF(plain).horizontalAdvance(label.text().toUpper()));
}

TEST(PaletteTest, FunnelColumnNarrowsOnlyInRegularWidth) {
    struct Case {
        std::optional<UserInterfaceSizeClass> sizeClass;
        QRect available;
        QRect expected;
    };
    // In the first case 900 - 420 leaves 480, so the column starts at 240. In the second the 400
    // available are less than 420, so the frame stays as it is, offset included. A missing size
    // class behaves like compact.
    const Case cases[] = {
        {UserInterfaceSizeClass::regular, QRect(0, 0, 900, 700), QRect(240, 0, 420, 700)},
        {UserInterfaceSizeClass::regular, QRect(20, 10, 400, 700), QRect(20, 10, 400, 700)},
        {UserInterfaceSizeClass::compact, QRect(0, 0, 900, 700), QRect(0, 0, 900, 700)},
        {std::nullopt, QRect(0, 0, 900, 700), QRect(0, 0, 900, 700)},
    };
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    for (const Case& c : cases)
        EXPECT_EQ((FunnelColumnModifier{c.sizeClass, 420}.frame(c.available)), c.expected);
}

TEST(PaletteTest, FunnelColumnReadsTheSizeClassFromItsWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 0, 16, 0);
    auto* content = new QWidget;
    // An empty widget has no height of its own; this gives the column something to lay out.
    content->setMinimumHeight(40);
    QWidget* column = FunnelColumnModifier::apply(content, 420);
    layout->addWidget(column);

    window.resize(1000, 300);
    window.show();
    // Lets the pending resize and layout events run, without which the content could still have
    // its old width.
    QCoreApplication::processEvents();
    EXPECT_EQ(content->width(), 420);
    // The margins of 16 leave the column 1000 - 32 = 968 wide, so the content starts at (968 -
    // 420) / 2 = 274.
    EXPECT_EQ(content->x(), (column->width() - 420) / 2);

    window.resize(400, 300); // compact: the column fills what it is given
    QCoreApplication::processEvents();
    // The 368 that remain are below the limit of 420. The position is relative to the column, so
    // the window's margin does not appear in it.
    EXPECT_EQ(content->width(), 400 - 32);
    EXPECT_EQ(content->x(), 0);
}

TEST(PaletteTest, ACentredHeadlineBreaksIntoEvenLines) {
    const QFont font = PulseFont::heavy30();
    const QFontMetrics metrics(font);
    const QString headline = QStringLiteral("Hit your macros within 5g.");
    // Just wide enough for plain wrapping to leave "5g." alone on a line.
    const int width = metrics.horizontalAdvance(QStringLiteral("Hit your macros within")) + 4;
    // The line break separates two paragraphs that are balanced on their own, so the headline
    // takes two lines and the short sentence keeps a third to itself.
    const QStringList lines =
        PulseLabel::balancedLines(headline + QStringLiteral("\nNo meal prep."), font, width);
    // An ASSERT, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    // Joined with one space the two lines give back the headline, so no word is lost, doubled or
    // split.
    EXPECT_EQ(lines[0] + ' ' + lines[1], headline);
    EXPECT_GT(lines[1].count(' '), 0) << "a lone word: " << lines[1].toStdString();
    // The first line must be shorter than plain wrapping would make it, which shows that a word
    // has moved down to join "5g.".
    EXPECT_LT(metrics.horizontalAdvance(lines[0]),
              metrics.horizontalAdvance(QStringLiteral("Hit your macros within")));
    EXPECT_EQ(lines[2], QStringLiteral("No meal prep."));

    // A line that fits, an empty paragraph and a single long word stay as they are.
    EXPECT_EQ(PulseLabel::balancedLines(QStringLiteral("Short\n\nWord"), font, 400),
              (QStringList{"Short", "", "Word"}));
}
