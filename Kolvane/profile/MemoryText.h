#pragma once

#include "net/Memory.h"

#include <QString>

#include <optional>

// How a memory reads on screen and to assistive technology, shared by the
// memories list's rows and its model.
namespace MemoryText {

// "interpretation" and "fact" by name, any other kind with each word
// capitalised.
QString kindLabel(const QString& kind);
// Only the exact "fact" is drawn in the good colour.
inline bool isFact(const QString& kind) {
    return kind == QStringLiteral("fact");
}
// The medium date ("Mar 1, 2025") of an internet date-time, in local time;
// nothing when there is none or it does not read.
std::optional<QString> dateText(const std::optional<QString>& lastConfirmedAt);
// A row read as one element: value, kind, date.
QString accessibleText(const Memory& memory);

} // namespace MemoryText
