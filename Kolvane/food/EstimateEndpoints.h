#pragma once

#include "chat/tools/ProposeFoodEstimateResponse.h"
#include "net/AnalyzeFoodEstimateResponse.h"
#include "net/Endpoint.h"
#include "net/EstimateIngredient.h"
#include "net/EstimateRequestBody.h"
#include "net/ToolEnvelope.h"

#include <QJsonObject>

#include <optional>

// Estimating a food that is not in the user's list: analyse, propose, confirm.

// Every field is written only when set; with none set the body is "{}".
struct AnalyzeFoodEstimateBody {
    std::optional<QString> description;
    std::optional<QList<EstimateIngredient>> ingredients;
    std::optional<QString> imageKey; // an uploaded photo of the plate
    std::optional<QString> name;
    std::optional<QString> locale;

    QJsonObject toJson() const;
};

// What the confirm step created: every field is required.
struct ConfirmFoodEstimateResponse {
    QString foodId;
    QString foodName;
    bool created = false; // a new food was created for the estimate
    QString entryId;
    QString date; // day key the entry was logged on

    static ConfirmFoodEstimateResponse fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("foodId")),
                json.read<QString>(QStringLiteral("foodName")),
                json.read<bool>(QStringLiteral("created")),
                json.read<QString>(QStringLiteral("entryId")),
                json.read<QString>(QStringLiteral("date"))};
    }
    friend bool operator==(const ConfirmFoodEstimateResponse&,
                           const ConfirmFoodEstimateResponse&) = default;
};

namespace Endpoints {

// POST /api/tools/analyze-food-estimate
Endpoint<ToolEnvelope<AnalyzeFoodEstimateResponse>>
analyzeFoodEstimate(const AnalyzeFoodEstimateBody& body);

// POST /api/tools/propose-food-estimate
Endpoint<ToolEnvelope<ProposeFoodEstimateResponse>>
proposeFoodEstimate(const EstimateRequestBody& body);

// POST /api/tools/confirm-food-estimate. It logs a meal entry, yet does not
// refresh history: the estimate flow reports the confirmed day itself.
Endpoint<ToolEnvelope<ConfirmFoodEstimateResponse>>
confirmFoodEstimate(const EstimateRequestBody& body);

} // namespace Endpoints
