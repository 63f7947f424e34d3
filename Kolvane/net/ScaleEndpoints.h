#pragma once

#include "net/Endpoint.h"
#include "net/UserScale.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// The user's scales on the backend. A scale id goes into the path as exactly
// one segment; an id that cannot (empty, "." or "..") leaves the path empty and
// the client refuses the request.

struct CreateScaleBody {
    QString driverId;
    std::optional<QString> brand;
    std::optional<QString> model;
    QString label;
    QStringList capabilities; // written even when empty

    QJsonObject toJson() const;
};

struct UpdateScaleBody {
    QString label;
    QJsonObject toJson() const { return {{QStringLiteral("label"), label}}; }
};

namespace Endpoints {

// POST /api/scales
Endpoint<UserScale> createScale(const CreateScaleBody& body);

// GET /api/scales, a JSON array.
Endpoint<QList<UserScale>> scales();

// PUT /api/scales/<id> {label}; only the status matters.
Endpoint<EmptyResponse> updateScale(const QString& scaleId, const QString& label);

// DELETE /api/scales/<id>; only the status matters.
Endpoint<EmptyResponse> deleteScale(const QString& scaleId);

} // namespace Endpoints
