#pragma once

#include "net/AccountEndpoints.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class APIClient;

// The one request of the profile rows: PUT "/api/user/profile" with only the
// changed field. Gives nothing on success (any JSON answer, or none), else
// the line the row shows: `rejectedText` when the backend refused the value
// (a 400), otherwise the connection line.
namespace ProfileSave {

QCoro::Task<std::optional<QString>> send(APIClient* api, UpdateUserProfileBody body,
                                         QString rejectedText);

// The line for a failed save of `error`.
QString failureText(const std::exception& error, const QString& rejectedText);

} // namespace ProfileSave
