#pragma once

#include "net/DeleteWeightResponse.h"
#include "net/Endpoint.h"

#include <QJsonObject>
#include <QStringList>

// Deleting weigh-ins. Neither answer is in a tool envelope: the single form
// carries its own `error`.

struct DeleteWeightBody {
    QString id;
    QJsonObject toJson() const { return {{QStringLiteral("id"), id}}; }
};

struct DeleteWeightBulkBody {
    QStringList ids; // written even when empty
    QJsonObject toJson() const;
};

namespace Endpoints {

// POST /api/tools/delete-weight {id}; refreshes history.
Endpoint<DeleteWeightResponse> deleteWeight(const QString& id);

// POST /api/tools/delete-weight {ids}; refreshes history.
Endpoint<DeleteWeightResponse> deleteWeights(const QStringList& ids);

} // namespace Endpoints
