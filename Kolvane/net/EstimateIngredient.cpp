#include "net/EstimateIngredient.h"

#include "net/JsonFields.h"

EstimateIngredient EstimateIngredient::fromJson(const JsonReader& json) {
    EstimateIngredient ingredient;
    ingredient.name = json.read<QString>(QStringLiteral("name"));
    ingredient.amountG = json.readIfPresent<double>(QStringLiteral("amountG"));
    ingredient.amountDescription = json.readIfPresent<QString>(QStringLiteral("amountDescription"));
    return ingredient;
}

QJsonObject EstimateIngredient::toJson() const {
    QJsonObject object;
    JsonFields::put(object, QStringLiteral("name"), name);
    JsonFields::putIfPresent(object, QStringLiteral("amountG"), amountG);
    JsonFields::putIfPresent(object, QStringLiteral("amountDescription"), amountDescription);
    return object;
}
