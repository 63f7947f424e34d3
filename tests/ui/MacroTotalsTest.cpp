/*
 * Checks three one-line rows of macro figures: what remains of each macro, the compact pills and a
 * meal's lettered totals. Each derive() builds an InlineRow of runs, which are texts, spacers or
 * dividers with their own colour, font and widths. The tests read it as a whole through
 * plainText(), where a divider appears as "|" and a spacer does not appear, and run by run for the
 * styling. One test also builds a widget to see its size hint follow new fields.
 */
#include "support/QtPrinters.h"
#include "ui/MacroPills.h"
#include "ui/MacroRemainingLine.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

// Collects the text runs only, so a pills row of five runs gives four strings: the divider is left
// out.
QStringList texts(const InlineRow& row) {
    QStringList list;
    for (const InlineRun& run : row.texts())
        list.append(run.text);
    return list;
}

} // namespace

TEST(MacroRemainingLineTest, EachMacroReadsLeftOrOverAndMissesOfSixOrMoreShowInBad) {
    struct Case {
        // Positive means still left, negative means over; the sign shows only in the word.
        int remaining;
        QString amount;
        QString word;
        ThemedColor amountColor;
        ThemedColor wordColor;
    };
    const ThemedColor bad = PulseColor::PulseBad;
    // The switch to bad depends on the distance from the target in either direction: 5 and -5 stay
    // soft, 6 and -6 turn bad. This differs from MacroLeftBar, where having 30 left is not bad.
    const Case cases[] = {
        {0, "0g", "left", PulseColor::PulseInkSoft, PulseColor::PulseInkMute},
        {5, "5g", "left", PulseColor::PulseInkSoft, PulseColor::PulseInkMute},
        {-5, "5g", "over", PulseColor::PulseInkSoft, PulseColor::PulseInkMute},
        {6, "6g", "left", bad, bad},
        {-6, "6g", "over", bad, bad},
        {-120, "120g", "over", bad, bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        // The same number goes to all three macros, so each group must follow the same rule
        // whatever its position.
        const auto d = MacroRemainingLine::derive({c.remaining, c.remaining, c.remaining});
        ASSERT_EQ(d.groups.size(), 3);
        for (const MacroRemainingLine::Group& g : d.groups) {
            EXPECT_EQ(g.amountText, c.amount);
            EXPECT_EQ(g.wordText, c.word);
            EXPECT_EQ(g.amountColor, c.amountColor);
            EXPECT_EQ(g.wordColor, c.wordColor);
        }
    }
}

TEST(MacroRemainingLineTest, ShowsProteinFatCarbsInThatOrderAtTheTrailingEdge) {
    // Fields come as protein, carbohydrate, fat; the line reads protein, fat, carbohydrate.
    const auto d = MacroRemainingLine::derive({30, 12, -7});
    ASSERT_EQ(d.groups.size(), 3);
    EXPECT_EQ(d.groups[0].letter, QStringLiteral("P"));
    EXPECT_EQ(d.groups[0].letterColor, PulseColor::PulseProtein);
    EXPECT_EQ(d.groups[0].amountText, QStringLiteral("30g"));
    EXPECT_EQ(d.groups[1].letter, QStringLiteral("F"));
    EXPECT_EQ(d.groups[1].letterColor, PulseColor::PulseFat);
    EXPECT_EQ(d.groups[1].amountText, QStringLiteral("7g"));
    EXPECT_EQ(d.groups[1].wordText, QStringLiteral("over"));
    EXPECT_EQ(d.groups[2].letter, QStringLiteral("C"));
    EXPECT_EQ(d.groups[2].letterColor, PulseColor::PulseCarb);
    EXPECT_EQ(d.groups[2].amountText, QStringLiteral("12g"));
    EXPECT_EQ(d.row.plainText(), QStringLiteral("P 30g left \u00b7 F 7g over \u00b7 C 12g left"));
    // The leading spacer pushes the groups to the trailing edge. The plain text does not reveal
    // it, so it is checked separately.
    EXPECT_EQ(d.row.runs.first().kind, InlineRun::Kind::spacer);
}

TEST(MacroPillsTest, TightAndRegularDifferOnlyInWeightSpacingAndWidths) {
    // The last field selects the tight form.
    const auto regular = MacroPills::derive({0, 0, 0, 0, false});
    const auto tight = MacroPills::derive({0, 0, 0, 0, true});
    EXPECT_EQ(texts(regular.row), (QStringList{"0", "0", "0", "0"}));
    EXPECT_EQ(regular.row.plainText(), QStringLiteral("0 0 0 | 0"));
    EXPECT_EQ(regular.row.spacing, 8);
    EXPECT_EQ(tight.row.spacing, 4);

    struct Expect {
        qreal minWidth;
        ThemedColor color;
    };
    // One entry per run, with the divider at index 3 and no minimum width of its own.
    const QList<Expect> regularColumns = {{16, PulseColor::PulseProtein},
                                          {14, PulseColor::PulseFat},
                                          {16, PulseColor::PulseCarb},
                                          {0, PulseColor::PulseLine},
                                          {32, PulseColor::PulseInk}};
    const QList<qreal> tightWidths = {14, 12, 14, 0, 28};
    // Both sizes are settled before the loop indexes the runs.
    ASSERT_EQ(regular.row.runs.size(), 5);
    ASSERT_EQ(tight.row.runs.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(regular.row.runs[i].color, regularColumns[i].color);
        EXPECT_EQ(tight.row.runs[i].color, regularColumns[i].color);
        EXPECT_EQ(regular.row.runs[i].minWidth, regularColumns[i].minWidth);
        EXPECT_EQ(tight.row.runs[i].minWidth, tightWidths[i]);
        // The divider carries no text, so only the figures have a font to compare.
        if (i != 3) {
            EXPECT_EQ(regular.row.runs[i].font, PulseFont::monoBold12());
            EXPECT_EQ(tight.row.runs[i].font, PulseFont::monoRegular12());
        }
    }
    EXPECT_EQ(regular.row.runs[3].kind, InlineRun::Kind::divider);
    EXPECT_EQ(regular.row.runs[3].size, QSizeF(1, 12));
    // Applies to each side, so the regular divider takes 1 + 2 * 2 = 5 points and the tight one 1
    // + 2 * 1 = 3.
    EXPECT_EQ(regular.row.runs[3].sideSpace, 2);
    EXPECT_EQ(tight.row.runs[3].sideSpace, 1);
}

TEST(MacroPillsTest, ColumnsHaveMinimumWidthsOnlySoWideFiguresWidenTheRow) {
    const auto small = MacroPills::derive({1, 1, 1, 1, false});
    const auto wide = MacroPills::derive({1, 1, 1, 12345, false});
    const auto negative = MacroPills::derive({-5, 1, 1, 1, false});
    EXPECT_EQ(negative.row.runs[0].text, QStringLiteral("-5"));
    // Small figures take their columns' minimum widths: 16+14+16 + (1+2*2) + 32, plus spacing.
    EXPECT_DOUBLE_EQ(small.row.naturalWidth(), 16 + 14 + 16 + 5 + 32 + 4 * 8);
    // Measured with the row's own font, so the expected width holds whichever font the system
    // supplies.
    const qreal fiveDigits =
        QFontMetricsF(PulseFont::monoBold12()).horizontalAdvance(QStringLiteral("12345"));
    // Needed for the next check: a text that fits into 32 points would not widen the column at
    // all.
    ASSERT_GT(fiveDigits, 32);
    // Only the last column changes, its minimum of 32 giving way to the width of the text.
    EXPECT_DOUBLE_EQ(wide.row.naturalWidth(), small.row.naturalWidth() - 32 + fiveDigits);

    MacroPills pills({1, 1, 1, 1, false});
    const int before = pills.sizeHint().width();
    pills.setFields({1, 1, 1, 12345, false});
    // The widget must not keep the size hint it gave for the earlier fields.
    EXPECT_GT(pills.sizeHint().width(), before);
}

TEST(MealMacroTotalsTest, LetteredCellsThenTheEnergyFigure) {
    // Zeros are shown like other figures; no cell drops out.
    const auto d = MealMacroTotals::derive({0, 0, 0, 0});
    EXPECT_EQ(d.row.plainText(), QStringLiteral("P 0 F 0 C 0 | 0"));
    EXPECT_EQ(d.row.spacing, 8);
    // Letters sit at the even indexes 0, 2 and 4 with their figures after them, and the energy is
    // at 6.
    const QList<InlineRun> t = d.row.texts();
    ASSERT_EQ(t.size(), 7);
    EXPECT_EQ(t[0].color, PulseColor::PulseProtein);
    EXPECT_EQ(t[1].color, PulseColor::PulseInk);
    EXPECT_EQ(t[2].color, PulseColor::PulseFat);
    EXPECT_EQ(t[4].color, PulseColor::PulseCarb);
    // Letters and macro figures share one font; the energy figure at index 6 is set larger and
    // heavier.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t[i].font, PulseFont::monoBold12());
    EXPECT_EQ(t[6].font.pixelSize(), 14);
    EXPECT_EQ(t[6].font.weight(), QFont::ExtraBold);
    EXPECT_TRUE(t[6].font.fixedPitch());
    // Fields come in reading order, and a negative figure keeps its minus sign, unlike in the
    // remaining line.
    EXPECT_EQ(MealMacroTotals::derive({32, -4, 80, 560}).row.plainText(),
              QStringLiteral("P 32 F -4 C 80 | 560"));
}
