#include "net/EstimateItem.h"

EstimateItem::Contribution EstimateItem::Contribution::fromJson(const JsonReader& json) {
    return {json.read<double>(QStringLiteral("kcal")),
            json.read<double>(QStringLiteral("proteinG")),
            json.read<double>(QStringLiteral("carbsG")), json.read<double>(QStringLiteral("fatG"))};
}

EstimateItem EstimateItem::fromJson(const JsonReader& json) {
    EstimateItem item;
    item.name = json.read<QString>(QStringLiteral("name"));
    item.amountG = json.read<double>(QStringLiteral("amountG"));
    item.kcalPer100g = json.read<double>(QStringLiteral("kcalPer100g"));
    item.proteinPer100g = json.read<double>(QStringLiteral("proteinPer100g"));
    item.carbsPer100g = json.read<double>(QStringLiteral("carbsPer100g"));
    item.fatPer100g = json.read<double>(QStringLiteral("fatPer100g"));
    item.contribution = json.readIfPresent<Contribution>(QStringLiteral("contribution"));
    return item;
}
