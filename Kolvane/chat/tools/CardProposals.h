#pragma once

#include "net/CardActionEndpoints.h"

#include <QList>
#include <QString>

#include <optional>

// The proposals of the tool cards that the chat store acts on, with the
// fields its card actions send.

// A memory the assistant proposes to keep.
struct ProposeMemoryOutput {
    QString chipText;
    QString kind;
    QString value;
    QString source;
    std::optional<QString> confidence;
    friend bool operator==(const ProposeMemoryOutput&, const ProposeMemoryOutput&) = default;
};

// A food the assistant proposes to add to the catalogue.
struct ProposeFoodAddOutput {
    QString name;
    std::optional<QString> brand;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    qint64 calories = 0;
    std::optional<double> servingSizeG;
    std::optional<QString> servingLabel;
    std::optional<QString> barcode;
    std::optional<bool> isPublic;

    // The body that confirms this food with the visibility the user chose;
    // the chat reference is the caller's to set.
    ConfirmFoodAddBody confirmBody(bool isPublicChoice) const;

    friend bool operator==(const ProposeFoodAddOutput&, const ProposeFoodAddOutput&) = default;
};

// A meal plan the assistant proposes; the store reads only its meals.
struct ProposeMealPlanOutput {
    struct Meal {
        std::optional<QString> mealType;
        std::optional<QString> foodId;
        double amountG = 0;
        friend bool operator==(const Meal&, const Meal&) = default;
    };
    QList<Meal> meals;
    friend bool operator==(const ProposeMealPlanOutput&, const ProposeMealPlanOutput&) = default;
};
