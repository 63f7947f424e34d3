#include "net/EstimateRequestBody.h"

#include "net/JsonFields.h"

using JsonFields::put;
using JsonFields::putIfPresent;

QJsonObject EstimateRequestBody::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("name"), name);
    put(object, QStringLiteral("fullQuantityG"), fullQuantityG);
    put(object, QStringLiteral("proteinPer100g"), proteinPer100g);
    put(object, QStringLiteral("carbsPer100g"), carbsPer100g);
    put(object, QStringLiteral("fatPer100g"), fatPer100g);
    put(object, QStringLiteral("kcalPer100g"), kcalPer100g);
    putIfPresent(object, QStringLiteral("ingredients"), ingredients);
    putIfPresent(object, QStringLiteral("description"), description);
    putIfPresent(object, QStringLiteral("pictureTaken"), pictureTaken);
    putIfPresent(object, QStringLiteral("assumptions"), assumptions);
    putIfPresent(object, QStringLiteral("measuredGrams"), measuredGrams);
    putIfPresent(object, QStringLiteral("volumeMl"), volumeMl);
    putIfPresent(object, QStringLiteral("overrideFullQuantityG"), overrideFullQuantityG);
    putIfPresent(object, QStringLiteral("overrideProteinPer100g"), overrideProteinPer100g);
    putIfPresent(object, QStringLiteral("overrideCarbsPer100g"), overrideCarbsPer100g);
    putIfPresent(object, QStringLiteral("overrideFatPer100g"), overrideFatPer100g);
    putIfPresent(object, QStringLiteral("overrideKcalPer100g"), overrideKcalPer100g);
    putIfPresent(object, QStringLiteral("correctionNote"), correctionNote);
    putIfPresent(object, QStringLiteral("date"), date);
    putIfPresent(object, QStringLiteral("estimateAccepted"), estimateAccepted);
    putIfPresent(object, QStringLiteral("mealType"), mealType);
    return object;
}
