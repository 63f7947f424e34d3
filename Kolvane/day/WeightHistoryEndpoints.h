#pragma once

#include "day/DayState.h"
#include "net/Endpoint.h"

#include <QJsonObject>

// Reading weigh-ins back: the recent history, or the weigh-ins of one day.
// The answers are plain JSON arrays, not in a tool envelope.

struct WeightHistoryBody {
    qint64 limit = 0; // the most samples the answer may hold
    QJsonObject toJson() const { return {{QStringLiteral("limit"), limit}}; }
};

struct WeightHistoryDayBody {
    QString localDate; // day key
    QJsonObject toJson() const { return {{QStringLiteral("localDate"), localDate}}; }
};

namespace Endpoints {

// POST /api/tools/get-weight-history {limit}
Endpoint<QList<DayState::WeightSample>> weightHistory(qint64 limit);

// POST /api/tools/get-weight-history {localDate}
Endpoint<QList<DayState::WeightSample>> weightHistoryDay(const QString& localDate);

} // namespace Endpoints
