#pragma once

#include "net/CardActionEndpoints.h"
#include "net/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// A food the assistant proposes to add to the catalogue: what the user typed
// (the call's input) with the macros the backend normalised and the foods
// already in the catalogue that look like it.
struct ProposeFoodAddOutput {
    struct DupCandidate {
        QString id;
        QString name;
        std::optional<QString> brand;
        friend bool operator==(const DupCandidate&, const DupCandidate&) = default;
    };

    QString name;
    std::optional<QString> brand;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    qint64 calories = 0; // rounded to a whole number
    std::optional<double> servingSizeG;
    std::optional<QString> servingLabel;
    std::optional<QString> barcode;
    std::optional<bool> isPublic;
    QList<DupCandidate> dupCandidates;

    // Nothing when the output does not read, carries `error`, lacks
    // `normalizedMacros` or one of its four numbers, or when the input is
    // absent, does not read or lacks `name`.
    static std::optional<ProposeFoodAddOutput> fromTool(const std::optional<JSONValue>& toolInput,
                                                        const JSONValue& output);

    // The body that confirms this food with the visibility the user chose;
    // the chat reference is the caller's to set.
    ConfirmFoodAddBody confirmBody(bool isPublicChoice) const;

    friend bool operator==(const ProposeFoodAddOutput&, const ProposeFoodAddOutput&) = default;
};
