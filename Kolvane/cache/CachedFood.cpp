/*
 * Converts a remembered food to and from a JSON object and compares two foods. Both directions use
 * the same seven keys, so a renamed key must change in both.
 */
#include "cache/CachedFood.h"

CachedFood CachedFood::fromJson(const JsonReader& json) {
    CachedFood food;
    food.foodId = json.read<QString>(QStringLiteral("foodId"));
    food.name = json.read<QString>(QStringLiteral("name"));
    food.kcalPer100g = json.read<double>(QStringLiteral("kcalPer100g"));
    food.proteinG = json.read<double>(QStringLiteral("proteinG"));
    food.carbsG = json.read<double>(QStringLiteral("carbsG"));
    food.fatG = json.read<double>(QStringLiteral("fatG"));
    food.lastUsed = json.read<QString>(QStringLiteral("lastUsed"));
    return food;
}

QJsonObject CachedFood::toJson() const {
    return {
        {QStringLiteral("foodId"), foodId},           {QStringLiteral("name"), name},
        {QStringLiteral("kcalPer100g"), kcalPer100g}, {QStringLiteral("proteinG"), proteinG},
        {QStringLiteral("carbsG"), carbsG},           {QStringLiteral("fatG"), fatG},
        {QStringLiteral("lastUsed"), lastUsed},
    };
}

bool operator==(const CachedFood& lhs, const CachedFood& rhs) {
    // The exact comparison of names comes first, and only names that differ are normalized to NFC.
    // An "é" held as one code point thus equals an "e" followed by a combining accent. Numbers
    // compare exactly, without a tolerance.
    return lhs.foodId == rhs.foodId && lhs.kcalPer100g == rhs.kcalPer100g &&
           lhs.proteinG == rhs.proteinG && lhs.carbsG == rhs.carbsG && lhs.fatG == rhs.fatG &&
           lhs.lastUsed == rhs.lastUsed &&
           (lhs.name == rhs.name || lhs.name.normalized(QString::NormalizationForm_C) ==
                                        rhs.name.normalized(QString::NormalizationForm_C));
}
