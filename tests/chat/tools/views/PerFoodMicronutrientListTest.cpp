/*
 * Checks how a map of nutrient amounts turns into titled sections of rows, by a table of cases,
 * and then the catalogue's fallbacks for single keys.
 */
#include "chat/tools/views/PerFoodMicronutrientList.h"

#include "chat/tools/MicroCatalog.h"

#include <gtest/gtest.h>

namespace {

using List = PerFoodMicronutrientList;

TEST(PerFoodMicronutrientList, RowsFollowTheCatalogueWithRoundedAmountsAndUnits) {
    struct Case {
        const char* name;
        QMap<QString, double> values;
        // No map at all means default units throughout; a map that is given may still miss keys.
        std::optional<QMap<QString, QString>> units;
        QList<List::Section> expected;
    };
    const auto row = [](const char* key, const char* name, qint64 amount, const char* unit) {
        return List::Row{QString::fromLatin1(key), QString::fromLatin1(name), amount,
                         QString::fromLatin1(unit)};
    };
    // Zero keeps its row, while 0.4 rounds to 0 and 0.5 to 1. An empty unit counts as given and
    // stays empty, but a key missing from the map, vitaminD here, falls back to mcg. The sections
    // follow the catalogue: QMap sorts fiber before vitaminA, yet VITAMINS comes before OTHERS.
    // Key lookup is case-sensitive, so VitaminA yields no row.
    const QList<Case> cases = {
        {"nothing", {}, std::nullopt, {}},
        {"only iron", {{"iron", 0}}, std::nullopt, {{"MINERALS", {row("iron", "Iron", 0, "mg")}}}},
        {"halves away from zero, no grouping",
         {{"calcium", 0.4}, {"zinc", 0.5}, {"sodium", 1234.6}},
         std::nullopt,
         {{"MINERALS",
           {row("calcium", "Calcium", 0, "mg"), row("sodium", "Sodium", 1235, "mg"),
            row("zinc", "Zinc", 1, "mg")}}}},
        {"units: given, other, empty, missing key",
         {{"vitaminA", 3}, {"vitaminD", 2}, {"fiber", 4}},
         QMap<QString, QString>{{"vitaminA", "IU"}, {"fiber", ""}},
         {{"VITAMINS",
           {row("vitaminA", "Vitamin A", 3, "IU"), row("vitaminD", "Vitamin D", 2, "mcg")}},
          {"OTHERS", {row("fiber", "Fiber", 4, "")}}}},
        {"keys outside the catalogue, letter case included",
         {{"biotin", 5}, {"VitaminA", 6}},
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(List::sections(c.values, c.units), c.expected);
    }
    // An unknown key serves as its own name and gets mg, though sections() above drops it.
    EXPECT_EQ(MicroCatalog::displayName(QStringLiteral("biotin")), QStringLiteral("biotin"));
    EXPECT_EQ(MicroCatalog::defaultUnit(QStringLiteral("biotin")), QStringLiteral("mg"));
    EXPECT_EQ(MicroCatalog::defaultUnit(QStringLiteral("omega3")), QStringLiteral("g"));
    EXPECT_EQ(MicroCatalog::defaultUnit(QStringLiteral("iodine")), QStringLiteral("mcg"));
}

} // namespace
