/*
 * Keeps the raw text, the label and the density of each kind of food in one constant table. Enum
 * values index the table directly, while a raw text is found by comparing it with the rows in
 * turn.
 */
#include "food/FoodDensityCategory.h"

#include <QCoreApplication>

namespace {

// The name is only marked for translation, since the table is built at compile time; displayName
// looks it up at each call, so it follows the translator installed then.
struct CategoryRow {
    FoodDensityCategory category;
    const char* raw;
    const char* name;
    double gramsPerMl;
};

// Raw vegetables hold more water and less air than cooked ones once on a
// plate, so they weigh more per millilitre.
constexpr std::array<CategoryRow, 9> rows{{
    {FoodDensityCategory::meat, "meat",
     QT_TRANSLATE_NOOP("FoodDensityCategory", "Cooked meat or poultry"), 1.05},
    {FoodDensityCategory::pastaRice, "pastaRice",
     QT_TRANSLATE_NOOP("FoodDensityCategory", "Pasta or rice"), 0.85},
    {FoodDensityCategory::vegetables, "vegetables",
     QT_TRANSLATE_NOOP("FoodDensityCategory", "Cooked vegetables"), 0.70},
    {FoodDensityCategory::rawVegetables, "rawVegetables",
     QT_TRANSLATE_NOOP("FoodDensityCategory", "Raw vegetables"), 0.92},
    {FoodDensityCategory::fruit, "fruit", QT_TRANSLATE_NOOP("FoodDensityCategory", "Fruit"), 0.85},
    {FoodDensityCategory::salad, "salad", QT_TRANSLATE_NOOP("FoodDensityCategory", "Mixed salad"),
     0.45},
    {FoodDensityCategory::soup, "soup", QT_TRANSLATE_NOOP("FoodDensityCategory", "Soup or stew"),
     0.90},
    {FoodDensityCategory::bread, "bread",
     QT_TRANSLATE_NOOP("FoodDensityCategory", "Bread or pastry"), 0.55},
    {FoodDensityCategory::other, "other", QT_TRANSLATE_NOOP("FoodDensityCategory", "Other"), 0.80},
}};

// The rows must keep the order of the enum: the cast value is the index, with no bounds check, so
// a swapped row would give the wrong density without an error.
const CategoryRow& rowOf(FoodDensityCategory category) {
    return rows[static_cast<std::size_t>(category)];
}

} // namespace

QString rawValue(FoodDensityCategory category) {
    return QString::fromLatin1(rowOf(category).raw);
}

std::optional<FoodDensityCategory> foodDensityCategoryFromRaw(const QString& raw) {
    for (const CategoryRow& row : rows) {
        if (raw == QLatin1String(row.raw))
            return row.category;
    }
    return std::nullopt;
}

QString displayName(FoodDensityCategory category) {
    return QCoreApplication::translate("FoodDensityCategory", rowOf(category).name);
}

double gramsPerMl(FoodDensityCategory category) {
    return rowOf(category).gramsPerMl;
}
