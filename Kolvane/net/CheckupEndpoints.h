#pragma once

#include "net/Endpoint.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// Changes to the definition of the user's daily checkup.

struct CheckupFieldConfigInput {
    QString fieldKey;
    QString slot;         // "morning", "evening" or "both"
    qint64 sortOrder = 0; // 0 for the first field

    QJsonObject toJson() const;
    friend bool operator==(const CheckupFieldConfigInput&,
                           const CheckupFieldConfigInput&) = default;
};

struct CheckupFieldConfigBody {
    QList<CheckupFieldConfigInput> fields; // every row shown, in display order
    QJsonObject toJson() const;
};

struct CheckupFieldTrainingLinkBody {
    QString fieldKey;
    QStringList trainingTypeIds; // written even when empty
    std::optional<QString> trainingCategory;

    QJsonObject toJson() const;
};

namespace Endpoints {

// POST /api/checkup/field-config {fields}
Endpoint<EmptyResponse> checkupFieldConfig(const QList<CheckupFieldConfigInput>& fields);

// POST /api/checkup/field-training-link {fieldKey, trainingTypeIds, trainingCategory?}
Endpoint<EmptyResponse> checkupFieldTrainingLink(const CheckupFieldTrainingLinkBody& body);

} // namespace Endpoints
