/*
 * Checks the wording of two cards, one for changed foods and one for changed meal entries. Most
 * tests are tables: a tool output value goes into a static function and the returned row, line,
 * sentence or header is compared with literal text, without building a widget. The visible line
 * and the spoken sentence come from the same before/after pair, so a change to rounding or date
 * rules shows up in both. Only the last test builds a real card, because cutting a long line
 * depends on its layout width.
 */
#include "chat/tools/GramsText.h"
#include "chat/tools/MicroCatalog.h"
#include "chat/tools/views/ToolCardText.h"
#include "chat/tools/views/UpdateFoodCard.h"
#include "chat/tools/views/UpdateMealEntriesCard.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Change = UpdateFoodOutput::Change;
using Kind = UpdateFoodOutput::Change::Kind;
using Snapshot = UpdateMealEntriesOutput::Snapshot;
using Diff = UpdateMealEntriesOutput::Diff;
using Edit = UpdateMealEntriesOutput::Edit;

// Passed explicitly so that month names such as "Mar 4" do not depend on the locale of the machine
// running the tests.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// The defaults are equal for both sides of a pair, so a row spells out only what differs. Two
// calls with the same name and other grams make a pure weight change.
Snapshot snap(const QString& name, double grams, const QString& meal = "breakfast",
              const QString& date = "2025-03-04", bool verified = false) {
    return {name, grams, meal, date, verified};
}

} // namespace

TEST(GramsTextTest, WholeNumbersWithoutDecimalsOthersWithOne) {
    // Whether a decimal is shown is decided on the unrounded value: 12 gives "12 g", but 12.04 is
    // not whole and gives "12.0 g". -1.25 is exact in binary, so this tie goes to the even digit,
    // "-1.2 g". 1e6 must not switch to exponent form.
    const std::pair<double, const char*> cases[] = {
        {12, "12 g"},      {12.5, "12.5 g"},  {12.04, "12.0 g"},  {0, "0 g"},
        {30.26, "30.3 g"}, {-1.25, "-1.2 g"}, {1e6, "1000000 g"},
    };
    for (const auto& [grams, text] : cases)
        EXPECT_EQ(gramsText(grams), QString::fromLatin1(text)) << grams;
    // Other units follow the same rule: 2.4 keeps its decimal, 30 has none.
    EXPECT_EQ(amountText(2.4, "mcg"), QStringLiteral("2.4 mcg"));
    EXPECT_EQ(amountText(30, "mg"), QStringLiteral("30 mg"));
}

TEST(UpdateFoodCardTest, RowsPerChange) {
    // A dash stands for a value that was removed. For text, both nullopt and a null QString count
    // as removed; for amounts only nullopt does, since 0 is a real value and shows "0 g". Calories
    // carry kcal instead of g, and a nutrient change uses its key as the row id and the
    // catalogue's name as the label.
    const std::pair<Change, UpdateFoodCard::Row> cases[] = {
        {Change::textChange(Kind::brand, std::nullopt), {"brand", "Brand", "—"}},
        {Change::textChange(Kind::brand, QString()), {"brand", "Brand", "—"}},
        {Change::amountChange(Kind::proteinG, 12), {"proteinG", "Protein", "12 g"}},
        {Change::amountChange(Kind::carbsG, 12.5), {"carbsG", "Carbs", "12.5 g"}},
        {Change::amountChange(Kind::fatG, 0), {"fatG", "Fat", "0 g"}},
        {Change::caloriesChange(250), {"calories", "Calories", "250 kcal"}},
        {Change::amountChange(Kind::servingSizeG, 30.26),
         {"servingSizeG", "Serving size", "30.3 g"}},
        {Change::amountChange(Kind::servingSizeG, std::nullopt),
         {"servingSizeG", "Serving size", "—"}},
        {Change::textChange(Kind::servingLabel, QStringLiteral("1 cup")),
         {"servingLabel", "Serving label", "1 cup"}},
        {Change::textChange(Kind::barcode, QString()), {"barcode", "Barcode", "—"}},
        {Change::microChange("vitaminB12", 2.4, "mcg"), {"vitaminB12", "Vitamin B12", "2.4 mcg"}},
        {Change::microChange("vitaminB3", 16, "mg"), {"vitaminB3", "Vitamin B3 (Niacin)", "16 mg"}},
    };
    for (const auto& [change, row] : cases)
        EXPECT_EQ(UpdateFoodCard::rowOf(change), row) << row.id.toStdString();

    // The flag with an empty change list makes a pure rename, which has a header but no rows. The
    // second food has the flag off and one change, and gets the general header.
    const auto renamed = UpdateFoodCard::derive({{"Oat drink", true, {}}});
    EXPECT_EQ(renamed.header, QStringLiteral("Food renamed"));
    EXPECT_EQ(renamed.accessibleLabel, QStringLiteral("Food renamed"));
    EXPECT_TRUE(renamed.rows.isEmpty());
    EXPECT_EQ(UpdateFoodCard::derive({{"x", false, {Change::caloriesChange(1)}}}).header,
              QStringLiteral("Food updated"));
    // This key comes back unchanged, in lower case, unlike "vitaminB12" above, which gets a
    // readable name.
    EXPECT_EQ(MicroCatalog::displayName("biotin"), QStringLiteral("biotin"));
    // Pins the size of the catalogue, so adding or removing a nutrient key means changing this
    // number too.
    EXPECT_EQ(MicroCatalog::orderedKeys().size(), 30);
}

TEST(UpdateMealEntriesCardTest, DiffLinesAndSpokenSentences) {
    struct Row {
        Snapshot before;
        Snapshot after;
        // Visible text, with short units and arrows; it keeps the name's own capitals.
        const char* line;
        // Text for screen readers, with units written out, a capital first letter and a closing
        // full stop.
        const char* sentence;
    };
    // Weights are compared after rounding to whole grams: 80.4 and 80.2 both become 80, so no
    // change is left to show and the general "entry updated" text appears, while 82.5 and 82.4
    // become 83 and 82. A year is printed only when the two dates differ in it. A text that is no
    // date is shown as it stands. When the name changes, the old and new names replace the leading
    // name. The doubled spaces in the last row belong to the expected text, as an empty meal
    // prints nothing.
    const Row rows[] = {
        {snap("Oats", 80), snap("Oats", 100, "breakfast", "2025-03-04", true),
         "Oats 80g → 100g, marked verified", "Oats 80 grams to 100 grams, marked verified."},
        {snap("rice", 100), snap("brown rice", 150), "rice → brown rice, 100g → 150g",
         "Rice changed to brown rice, 100 grams to 150 grams."},
        {snap("Oats", 80.4), snap("Oats", 80.2), "Entry updated", "Oats entry updated."},
        {snap("rice", 100), snap("rice", 100, "breakfast", "2025-03-04", true),
         "rice marked verified", "Rice marked verified."},
        {snap("rice", 100), snap("", 100), "rice → —", "Rice changed to —."},
        {snap("Oats", 82.5), snap("Oats", 82.4, "lunch"), "Oats 83g → 82g, breakfast → lunch",
         "Oats 83 grams to 82 grams, moved from breakfast to lunch."},
        {snap("Oats", 80, "breakfast", "2024-12-31"), snap("Oats", 80, "breakfast", "2025-01-02"),
         "Oats Dec 31, 2024 → Jan 2, 2025", "Oats moved from Dec 31, 2024 to Jan 2, 2025."},
        {snap("Oats", 80, "breakfast", "2025-03-04"), snap("Oats", 80, "breakfast", "2025-03-05"),
         "Oats Mar 4 → Mar 5", "Oats moved from Mar 4 to Mar 5."},
        {snap("Oats", 80, "breakfast", "someday"), snap("Oats", 80, "breakfast", "2025-03-05"),
         // The first four characters differ, so the parsed date carries its year.
         "Oats someday → Mar 5, 2025", "Oats moved from someday to Mar 5, 2025."},
        {snap("Oats", 80, "", "2025-03-04", true), snap("Oats", 80, "Lunch", "2025-03-04", false),
         "Oats  → Lunch, marked unverified", "Oats moved from  to Lunch, marked unverified."},
    };
    for (const Row& row : rows) {
        // Names the failing row, since all rows share the same two checks.
        SCOPED_TRACE(row.line);
        const Diff diff{"e1", "", row.before, row.after};
        // The expected texts hold arrows and dashes outside Latin-1, hence UTF-8 here.
        EXPECT_EQ(UpdateMealEntriesCard::diffLine(diff, english), QString::fromUtf8(row.line));
        EXPECT_EQ(UpdateMealEntriesCard::spokenSentence(diff, english),
                  QString::fromUtf8(row.sentence));
    }
}

TEST(UpdateMealEntriesCardTest, EditLines) {
    // An edit has no earlier state, so its line lists only the new values that were set. Weights
    // round to whole grams (150.4 gives "150g"), and 0 is still shown. An empty meal is left out,
    // and the date stays in its raw form because no locale is passed in. An edit that sets only
    // "f9" has nothing to print and falls back to the general text.
    const std::pair<Edit, const char*> cases[] = {
        {{"e1", std::nullopt, QStringLiteral("lunch"), 150.4, true, std::nullopt},
         "150g → lunch verified"},
        {{"e1", QStringLiteral("f9"), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         "Entry updated"},
        {{"e1", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt}, "unverified"},
        {{"e1", std::nullopt, QString(), 0, std::nullopt, QStringLiteral("2025-03-05")},
         "0g on 2025-03-05"},
    };
    for (const auto& [edit, line] : cases)
        EXPECT_EQ(UpdateMealEntriesCard::editLine(edit), QString::fromUtf8(line));
}

TEST(UpdateMealEntriesCardTest, HeaderLinesAndSummary) {
    // The header count is the output's own number, not the length of its lists, which are both
    // empty here. Only 1 takes the singular; 0 takes the plural.
    const auto only = UpdateMealEntriesCard::derive({{1, {}, {}}}, english);
    EXPECT_EQ(only.header, QStringLiteral("UPDATED · 1 ENTRY"));
    EXPECT_TRUE(only.lines.isEmpty());
    EXPECT_EQ(only.accessibleLabel, QStringLiteral("Updated 1 meal entries."));
    EXPECT_EQ(UpdateMealEntriesCard::derive({{0, {}, {}}}, english).header,
              QStringLiteral("UPDATED · 0 ENTRIES"));

    // Without any diffs the lines come from the edits instead, and the label gives just the count,
    // 2, although a single edit is listed.
    const Edit edit{"e2", std::nullopt, std::nullopt, 150, std::nullopt, std::nullopt};
    const auto edits = UpdateMealEntriesCard::derive({{2, {}, {edit}}}, english);
    EXPECT_EQ(edits.lines, (QList<UpdateMealEntriesCard::Line>{{"e2", "150g"}}));
    EXPECT_EQ(edits.accessibleLabel, QStringLiteral("Updated 2 meal entries."));

    // All five diffs get a visible line, but the spoken label stops after three and sums up the
    // rest: 5 - 3 = 2 more.
    QList<Diff> five;
    for (int i = 1; i <= 5; ++i)
        five.append({QStringLiteral("e%1").arg(i), "", snap(QStringLiteral("food %1").arg(i), 10),
                     snap(QStringLiteral("food %1").arg(i), 20)});
    const auto many = UpdateMealEntriesCard::derive({{5, five, {}}}, english);
    EXPECT_EQ(many.lines.size(), 5);
    EXPECT_EQ(many.lines[4], (UpdateMealEntriesCard::Line{"e5", "food 5 10g → 20g"}));
    EXPECT_EQ(many.accessibleLabel,
              QStringLiteral("Food 1 10 grams to 20 grams. Food 2 10 grams to 20 grams. Food 3 10 "
                             "grams to 20 grams. And 2 more entries updated."));
}

TEST(UpdateMealEntriesCardTest, LongLinesStopAfterTwoLines) {
    // 200 letters without a space cannot wrap at a word boundary, so the line has to be broken
    // inside the word.
    const QString longName = QString(200, QLatin1Char('a')) + QStringLiteral(" b");
    UpdateMealEntriesOutput model{1, {{"e1", "", snap(longName, 10), snap(longName, 20)}}, {}};
    UpdateMealEntriesCard card(UpdateMealEntriesCard::Fields{model});
    // The card is never shown, so it gets its size by hand, with the height it asks for at that
    // width.
    card.resize(320, card.heightForWidth(320));
    auto* text = card.findChild<ToolCardText*>();
    ASSERT_NE(text, nullptr);
    // Lays the text out for a width of 200, independent of the card's 320.
    const QStringList lines = text->shownLines(200);
    ASSERT_EQ(lines.size(), 2);
    // The ellipsis must end the second line, as a sign that text was cut off.
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}
