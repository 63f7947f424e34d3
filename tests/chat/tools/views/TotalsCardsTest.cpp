/*
 * Checks the display values that two chat cards derive from macro totals and optional targets,
 * without building a widget. Each test walks a table of inputs, calls the card's static derive and
 * compares header, figures and spoken label with literals. A card without targets must still give
 * its totals, so each table has a row with none. Rounding is the main subject: figures are rounded
 * before they are subtracted, so that the balance agrees with the two numbers shown beside it.
 */
#include "chat/tools/views/TodayCard.h"
#include "chat/tools/views/VerifyMealEntriesCard.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Macros = GetTodayTotalsOutput::Macros;

// The columns of a card as "value target balance" lines.
QStringList columnsOf(const TodayCard::Display& d) {
    // A missing target or balance becomes "-", so each line keeps four fields and an absent text
    // differs from an empty one.
    QStringList out;
    for (const auto& c : d.columns)
        out.append(QStringList{c.label, c.valueText, c.targetText.value_or("-"),
                               c.balanceText.value_or("-")}
                       .join(QLatin1Char(' ')));
    return out;
}

} // namespace

TEST(TodayCardTest, ColumnsRoundEatenFirstThenTakeTheDifference) {
    struct Row {
        const char* what;
        // The values stand as kcal, protein, carbs, fat, while the columns run protein, fat,
        // carbs, kcal: {1840, 86.4, 200, 60} reads 86g, 60g, 200g, 1840.
        Macros totals;
        std::optional<Macros> targets;
        QStringList columns;
    };
    // In the second row carbs of 250 against 250.5 show /251g and so 1 left. In the third, 12.5
    // becomes 13 and 12.49 becomes 12, and a target of 0 is still a target: it shows "/0g 0 left"
    // rather than a dash.
    const Row rows[] = {
        {"no targets",
         {1840, 86.4, 200, 60},
         std::nullopt,
         {"PROTEIN 86g - -", "FAT 60g - -", "CARBS 200g - -", "KCAL 1840 - -"}},
        {"rounding order",
         {2101, 150.4, 250, 50},
         Macros{2100, 150, 250.5, 99.6},
         // 150.4 eaten against 150 leaves 0; a 99.6 target shows /100g and 50 left;
         // 2101 against 2100 is 1 over.
         {"PROTEIN 150g /150g 0 left", "FAT 50g /100g 50 left", "CARBS 250g /251g 1 left",
          "KCAL 2101 /2100 1 over"}},
        {"halves away from zero",
         {1000, 12.5, 12.49, 0},
         Macros{1000, 10, 12, 0},
         {"PROTEIN 13g /10g 3 over", "FAT 0g /0g 0 left", "CARBS 12g /12g 0 left",
          "KCAL 1000 /1000 0 left"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto d = TodayCard::derive({{std::nullopt, row.totals, row.targets, std::nullopt}});
        EXPECT_EQ(d.header, QStringLiteral("TODAY SO FAR"));
        EXPECT_EQ(columnsOf(d), row.columns);
        EXPECT_EQ(
            d.accessibleLabel,
            QStringLiteral("Today so far, %1 kilocalories").arg(std::llround(row.totals.kcal)));
    }
    // Only kcal, column 3, is over here. Protein has 0 eaten against 0, and that balance must keep
    // the soft colour, so reaching a target exactly does not count as over.
    const auto over =
        TodayCard::derive({{std::nullopt, {2101, 0, 0, 0}, Macros{2100, 0, 0, 0}, {}}});
    EXPECT_EQ(over.columns[3].balanceColor, PulseColor::PulseBad);
    EXPECT_EQ(over.columns[0].balanceColor, PulseColor::PulseInkSoft);
    EXPECT_EQ(over.columns[0].valueColor, PulseColor::PulseBlue);
    EXPECT_EQ(over.columns[1].valueColor, PulseColor::PulseFat);
    EXPECT_EQ(over.columns[2].valueColor, PulseColor::PulseCarb);
}

TEST(VerifyMealEntriesCardTest, HeaderTotalsAndRemaining) {
    using M = VerifyMealEntriesOutput::Macros;
    struct Row {
        VerifyMealEntriesOutput model;
        const char* header;
        std::optional<MacroRemainingLine::Fields> remaining;
        const char* label;
    };
    // In the second row protein leaves 120 - 130 = -10, which the label speaks as "10 grams
    // protein over". The fields stand as protein, carbs, fat, though the label names fat before
    // carbs.
    const Row rows[] = {
        {{2, M{1800, 30.5, 200, 60}, std::nullopt},
         "EATEN · 2 ITEMS",
         std::nullopt,
         "Marked 2 items eaten. Total today: 31 grams protein, 60 grams fat, 200 grams carbs, 1800 "
         "kilocalories."},
        {{1, M{1800, 130.4, 200, 70}, M{2100, 120, 250, 70}},
         "EATEN · 1 ITEM",
         MacroRemainingLine::Fields{-10, 50, 0},
         "Marked 1 item eaten. Total today: 130 grams protein, 70 grams fat, 200 grams carbs, 1800 "
         "kilocalories. Remaining: 10 grams protein over, 0 grams fat left, 50 grams carbs left."},
        {{0, M{0, 0, 0, 0}, std::nullopt},
         "EATEN · 0 ITEMS",
         std::nullopt,
         "Marked 0 items eaten. Total today: 0 grams protein, 0 grams fat, 0 grams carbs, 0 "
         "kilocalories."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header);
        const auto d = VerifyMealEntriesCard::derive({row.model});
        EXPECT_EQ(d.header, QString::fromUtf8(row.header));
        EXPECT_EQ(d.totalsLabel, QStringLiteral("TOTAL TODAY"));
        // Presence is compared on its own because the block below is skipped when either side has
        // no value.
        EXPECT_EQ(d.remaining.has_value(), row.remaining.has_value());
        if (d.remaining && row.remaining) {
            EXPECT_EQ(d.remaining->remainingP, row.remaining->remainingP);
            EXPECT_EQ(d.remaining->remainingC, row.remaining->remainingC);
            EXPECT_EQ(d.remaining->remainingF, row.remaining->remainingF);
        }
        EXPECT_EQ(d.accessibleLabel, QString::fromUtf8(row.label));
    }
}
