#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Reads an internet date-time (RFC 3339): a date, "T", a time with seconds,
// optional fractional seconds and a zone ("Z" or "+hh:mm"). Anything else
// (a bare date, a time without a zone, a blank between date and time) is no
// time; Qt's own ISO reader accepts those, which is why this one exists.
std::optional<QDateTime> parseInternetDateTime(const QString& text);
