#pragma once

#include "net/JSONValue.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The catalogue records of one or more foods the assistant fetched, all
// amounts per 100 g. A built value always holds at least one food.
struct GetFoodDetailsOutput {
    enum class Source {
        usda,
        user,
        recipe,
        estimate
    };
    static QString toString(Source source);
    // The four words exactly, letter case included; anything else is none.
    static std::optional<Source> sourceFromString(const QString& text);

    struct Food {
        QString id;
        QString name;
        std::optional<QString> brand;
        Source source = Source::user;
        std::optional<QString> barcode;
        double kcalPer100g = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        std::optional<double> servingSizeG;
        std::optional<QString> servingLabel;
        bool isPublic = false;
        bool isMine = false;
        QMap<QString, double> micros;      // strictly positive amounts only
        QMap<QString, QString> microUnits; // the same keys as `micros`
        friend bool operator==(const Food&, const Food&) = default;
    };

    QList<Food> foods;

    // The output is an array of food rows or an object holding one under
    // "rows" (else "results"); nothing when neither reads or the list is
    // empty. Micronutrients are members of the row named by the catalogue's
    // JSON keys.
    static std::optional<GetFoodDetailsOutput> fromToolOutput(const JSONValue& output);

    friend bool operator==(const GetFoodDetailsOutput&, const GetFoodDetailsOutput&) = default;
};
