/*
 * Checks the text helpers of the sheet mapping with literal inputs and outputs: column letters and
 * numbers, keys made from labels, typed columns and the sentence that says where targets go. The
 * first two tests are tables of narrow UTF-8 strings, decoded with QString::fromUtf8 so that
 * accents and dashes reach the helpers as single characters. The last one builds its input from
 * JSON first.
 */
#include "sheets/SheetMappingText.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace SheetMappingText;

TEST(SheetMappingTextTest, ColumnLettersInRange) {
    // Row numbers play no part in the result: C3:F10 gives C to F. A single cell, a reversed
    // range, bare rows, a third part or a non-ASCII letter gives nullopt, not an empty list.
    const std::pair<const char*, std::optional<QStringList>> cases[] = {
        {"b2:d2", QStringList{"B", "C", "D"}},
        {"A1::C1", QStringList{"A", "B", "C"}},
        {"Z1:AB1", QStringList{"Z", "AA", "AB"}},
        {"C3:F10", QStringList{"C", "D", "E", "F"}},
        {"A1", std::nullopt},
        {"D1:B1", std::nullopt},
        {"1:5", std::nullopt},
        {"A1:B1:C1", std::nullopt},
        {"", std::nullopt},
        {"A1:\u00c91", std::nullopt},
        // Letters beyond a 64-bit column number name no column.
        {"A1:ZZZZZZZZZZZZZZZ1", std::nullopt},
    };
    for (const auto& [range, expected] : cases)
        EXPECT_EQ(columnLettersInRange(QString::fromUtf8(range)), expected) << range;

    // A malformed, huge range lists only as many columns as a sheet can have.
    const auto wide = columnLettersInRange(QStringLiteral("A1:ZZZZZZZZ1"));
    // Stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), maxListedColumns);
    // The list starts at A, so its length is also the number of its last column: ZZZ is 26*676 +
    // 26*26 + 26 = 18278.
    EXPECT_EQ(wide->last(), QStringLiteral("ZZZ"));

    // 703 = 676 + 26 + 1, the first column with three letters, right after ZZ at 702.
    EXPECT_EQ(columnLetters(703), QStringLiteral("AAA"));
    // Lower case counts too: a is 1 and b is 2, so 1*26 + 2 = 28.
    EXPECT_EQ(columnNumber(QStringLiteral("ab")), 28);
}

TEST(SheetMappingTextTest, KeyFromLabelAndColumnCleaning) {
    // A run of spaces and signs becomes one underscore, and none is left at either end. A label
    // with nothing to keep gives an empty key.
    const std::pair<const char*, const char*> keys[] = {
        {"Sleep (h)", "sleep_h"},
        {"Steps / day (avg.)", "steps_day_avg"},
        {"Morning BP \u2014 Systolic", "morning_bp_systolic"},
        {"Caf\u00e9 2", "caf\u00e9_2"},
        {"Cafe\u0301", "cafe\u0301"}, // a decomposed accent stays with its letter
        {"!!!", ""},
        {"", ""},
        {"  __Energy__  ", "energy"},
    };
    for (const auto& [label, key] : keys)
        EXPECT_EQ(checkupFieldKeyFromLabel(QString::fromUtf8(label)), QString::fromUtf8(key))
            << label;

    // Digits and signs are dropped, the rest is upper-cased and cut to three letters. An accented
    // letter is kept.
    const std::pair<const char*, const char*> columns[] = {
        {"b7-c", "BC"}, {"abcd", "ABC"}, {"ab1", "AB"}, {"123", ""}, {"\u00e9a", "\u00c9A"}};
    for (const auto& [typed, cleaned] : columns)
        EXPECT_EQ(cleanColumnText(QString::fromUtf8(typed)), QString::fromUtf8(cleaned)) << typed;
}

TEST(SheetMappingTextTest, TargetLocationSummary) {
    // Goes through JSON and fromJson(), so the summary sees a location as it is decoded, not one
    // put together by hand.
    const auto summary = [](const char* location) {
        SheetMapping mapping;
        mapping.targetLocation = TargetLocation::fromJson(
            JsonReader(QJsonDocument::fromJson(QByteArray(location)).object()));
        return targetLocationSummary(mapping);
    };
    // QJsonObject sorts its keys, which would give F, G, D here; the summary has an order of its
    // own.
    EXPECT_EQ(summary(R"({"type":"perDayRow","columns":{"kcal":"D","carbsG":"F","fatG":"G"}})"),
              QStringLiteral("On each day's row (columns D, F, G)."));
    // A column for weightKg is not listed, and with nothing to list the parentheses go as well.
    EXPECT_EQ(summary(R"({"type":"perDayRow","columns":{"weightKg":"A"}})"),
              QStringLiteral("On each day's row."));
    EXPECT_EQ(summary(R"({"type":"fixedCells","cells":{"proteinG":"C3","kcal":"C2"}})"),
              QStringLiteral("In fixed cells (kcal \u2192 C2, proteinG \u2192 C3)."));
    // Unlike the day's row, fixed cells keep their parentheses when the map is empty.
    EXPECT_EQ(summary(R"({"type":"fixedCells","cells":{}})"), QStringLiteral("In fixed cells ()."));
    EXPECT_EQ(summary(R"({"type":"fixedTable","tableRange":"A1:C3","labelColumn":"A",)"
                      R"("macroColumns":{}})"),
              QStringLiteral("In a small table at A1:C3."));
}
