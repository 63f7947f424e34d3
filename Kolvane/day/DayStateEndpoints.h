#pragma once

#include "day/DayState.h"
#include "net/Endpoint.h"

#include <QString>

#include <optional>

namespace Endpoints {

// GET "/api/chat/day-state": the backend's picture of one day. With a day key
// the query holds exactly "date" and the key; without one it is empty.
inline Endpoint<DayState> dayState(const std::optional<QString>& date = std::nullopt) {
    Endpoint<DayState> endpoint;
    endpoint.path = QStringLiteral("/api/chat/day-state");
    endpoint.method = HTTPMethod::GET;
    if (date)
        endpoint.query.append({QStringLiteral("date"), *date});
    endpoint.requiresAuth = true;
    endpoint.refreshesHistory = false;
    return endpoint;
}

} // namespace Endpoints
