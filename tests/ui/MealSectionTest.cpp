/*
 * Checks a meal's section, with its title, subtotal and optional rows, and the split of its totals
 * into eaten and planned lines. Texts and colours are read from derive(). The widgets are then
 * judged by their size hints, mostly compared with one another because text height depends on the
 * font. Rows and lines can be absent, and the checks make sure that absent ones leave no gap.
 */
#include "ui/MealSection.h"

#include "support/QtPrinters.h"
#include "ui/MealTotalsSplit.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(MealSectionTest, MealKindTitles) {
    // A capital starts each word and the rest becomes lower case. Only a space separates words, so
    // "post-WORKOUT" gives "Post-workout", and leading, doubled and trailing spaces are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"breakfast", "Breakfast"},
        {"lunch", "Lunch"},
        {"dinner", "Dinner"},
        {"snack", "Snack"},
        {"other", "Other"},
        {"Breakfast", "Breakfast"},
        {"LUNCH", "Lunch"},
        {"late snack", "Late Snack"},
        {"post-WORKOUT", "Post-workout"},
        {"", ""},
        {"  pre  gym ", "  Pre  Gym "},
    };
    for (const auto& [kind, title] : cases)
        EXPECT_EQ(MealSection::mealKindTitle(QString::fromUtf8(kind)), QString::fromUtf8(title))
            << kind;
}

TEST(MealSectionTest, TitleRowCarriesTheSubtotalAndEmptyRowsStillShowTheFrame) {
    // The subtotal lists protein, fat, carbohydrate and energy.
    const MealSection::Display d = MealSection::derive({"Dinner", {40, 20, 60, 600}});
    EXPECT_EQ(d.title, QStringLiteral("Dinner"));
    EXPECT_EQ(d.titleRow.plainText(), QStringLiteral("Dinner P 40 F 20 C 60 | 600"));
    EXPECT_EQ(d.titleRow.runs[0].font.pixelSize(), 14);
    EXPECT_EQ(d.titleRow.runs[0].color, PulseColor::PulseInk);
    EXPECT_EQ(d.titleRow.runs[1].kind, InlineRun::Kind::spacer);
    EXPECT_EQ((MealSubtotal{1, 2, 3, 4}), (MealSubtotal{1, 2, 3, 4}));
    // Differs in the last field only, so equality has to take the energy into account.
    EXPECT_FALSE((MealSubtotal{1, 2, 3, 4}) == (MealSubtotal{1, 2, 3, 5}));

    MealSection empty({"Snack", {}}, nullptr);
    // Spacing 8, hairline 1, spacing 8, title row, spacing 4.
    const int frame = 8 + 1 + 8 + 4;
    // The frame adds up to 21, so the hint must exceed 31: the title row needs more than 10 points
    // of its own.
    EXPECT_GT(empty.sizeHint().height(), frame + 10);

    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    // The layout makes the label a child of the rows widget.
    layout->addWidget(new QLabel(QStringLiteral("Oats")));
    MealSection withRows({"Breakfast", {}}, rows);
    EXPECT_EQ(withRows.rows(), rows);
    EXPECT_GT(withRows.sizeHint().height(), empty.sizeHint().height());
    withRows.setRows(nullptr);
    EXPECT_EQ(withRows.rows(), nullptr);
    // Without rows the section returns to the height of one that never had any. The titles differ,
    // but both take a single line.
    EXPECT_EQ(withRows.sizeHint().height(), empty.sizeHint().height());
}

TEST(MealTotalsSplitTest, OnlyPresentLinesAreShownWithoutGaps) {
    const MealTotalsSplit::Macros eaten{10, 5, 30, 220};
    const MealTotalsSplit::Macros planned{40, 20, 90, 700};

    const auto both = MealTotalsSplit::derive({eaten, planned});
    ASSERT_EQ(both.lines.size(), 2);
    EXPECT_EQ(both.lines[0].label, QStringLiteral("Eaten"));
    EXPECT_EQ(both.lines[0].labelColor, PulseColor::PulseBlue);
    EXPECT_EQ(both.lines[0].row.plainText(), QStringLiteral("Eaten P 10 F 5 C 30 | 220"));
    EXPECT_EQ(both.lines[1].label, QStringLiteral("Planned"));
    EXPECT_EQ(both.lines[1].labelColor, PulseColor::PulseInkMute);
    // Run 0 is the label and run 1 the spacer before the figures.
    EXPECT_EQ(both.lines[1].row.runs[1].minWidth, 8); // the spacer keeps at least 8 points

    // With nothing eaten, the planned line moves up to index 0.
    const auto plannedOnly = MealTotalsSplit::derive({std::nullopt, planned});
    ASSERT_EQ(plannedOnly.lines.size(), 1);
    EXPECT_EQ(plannedOnly.lines[0].label, QStringLiteral("Planned"));
    EXPECT_TRUE(MealTotalsSplit::derive({}).lines.isEmpty());

    MealTotalsSplit widget({eaten, planned});
    const int two = widget.sizeHint().height();
    widget.setFields({std::nullopt, planned});
    const int one = widget.sizeHint().height();
    // Each hint is rounded up separately: a line of 14.4 gives 15, two give 28.8 and so 29 rather
    // than 30, hence the tolerance of 1.
    EXPECT_NEAR(two, 2 * one + MealTotalsSplit::lineSpacing, 1); // heights round up
    widget.setFields({});
    // With no lines at all, not even the spacing remains.
    EXPECT_EQ(widget.sizeHint().height(), 0);
}
