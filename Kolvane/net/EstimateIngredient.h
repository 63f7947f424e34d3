#pragma once

#include "net/JsonReader.h"

#include <QJsonObject>
#include <QUuid>

#include <optional>

// One ingredient line of a food estimate. The local id is never sent or read:
// every new or decoded line gets its own, so two decodings of the same JSON are
// different lines.
struct EstimateIngredient {
    QUuid id = QUuid::createUuid();
    QString name;
    std::optional<double> amountG;
    std::optional<QString> amountDescription;

    static EstimateIngredient fromJson(const JsonReader& json);
    QJsonObject toJson() const;
    friend bool operator==(const EstimateIngredient&, const EstimateIngredient&) = default;
};
