#pragma once

#include "net/JsonReader.h"

#include <QUuid>

#include <optional>

// One item of a composite dish's estimate. The local id is new on every
// decoding and is the item's identity in lists.
struct EstimateItem {
    // The item's share of the whole portion's energy and macros.
    struct Contribution {
        double kcal = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;

        static Contribution fromJson(const JsonReader& json);
        friend bool operator==(const Contribution&, const Contribution&) = default;
    };

    QUuid id = QUuid::createUuid();
    QString name;
    double amountG = 0;
    double kcalPer100g = 0;
    double proteinPer100g = 0;
    double carbsPer100g = 0;
    double fatPer100g = 0;
    std::optional<Contribution> contribution;

    static EstimateItem fromJson(const JsonReader& json);
    friend bool operator==(const EstimateItem&, const EstimateItem&) = default;
};
