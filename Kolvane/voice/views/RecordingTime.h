#pragma once

#include <QString>

#include <algorithm>

// A recording's time as "mm:ss" from its whole seconds; minutes keep
// counting past 59 (no hours).
inline QString recordingTimeText(qint64 elapsedMs) {
    const qint64 seconds = std::max<qint64>(0, elapsedMs / 1000);
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}
