#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Internet date-times (RFC 3339, the ISO 8601 profile the backend writes):
// full date, "T", time and a zone ("Z" or an offset), with or without
// fractional seconds. Qt's own ISO reader also takes a bare date or a time
// without a zone; this one does not. The instant comes back in UTC.
std::optional<QDateTime> parseInternetDateTime(const QString& text);
