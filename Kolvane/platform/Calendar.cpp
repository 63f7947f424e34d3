#include "platform/Calendar.h"

#include <algorithm>

namespace {
constexpr qint64 kDaySecs = 24 * 60 * 60;
}

std::optional<QDateTime> Calendar::at(const QDate& day, int hour, int minute,
                                      const QTimeZone& zone) {
    if (!day.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || !zone.isValid())
        return std::nullopt;
    // The wall time read as if it were UTC; an instant i shows it in the zone
    // exactly when i + offset(i) == wall.
    const qint64 wall = QDateTime(day, QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
    const auto offsetAt = [&zone](qint64 secs) {
        return qint64(zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC)));
    };

    // Every offset the zone uses around that day; each gives one candidate.
    std::optional<qint64> first;
    for (const qint64 offset :
         {offsetAt(wall - kDaySecs), offsetAt(wall), offsetAt(wall + kDaySecs)}) {
        const qint64 instant = wall - offset;
        if (offsetAt(instant) == offset && (!first || instant < *first))
            first = instant;
    }
    if (first)
        return QDateTime::fromSecsSinceEpoch(*first, Qt::UTC);

    // No instant shows that wall time: it falls in a gap, which ends at the
    // transition that opened it.
    const QTimeZone::OffsetDataList transitions =
        zone.transitions(QDateTime::fromSecsSinceEpoch(wall - 2 * kDaySecs, Qt::UTC),
                         QDateTime::fromSecsSinceEpoch(wall + 2 * kDaySecs, Qt::UTC));
    qint64 before = offsetAt(wall - 2 * kDaySecs);
    for (const QTimeZone::OffsetData& transition : transitions) {
        const qint64 at = transition.atUtc.toSecsSinceEpoch();
        const qint64 after = transition.offsetFromUtc;
        if (after > before && wall >= at + before && wall < at + after)
            return QDateTime::fromSecsSinceEpoch(at, Qt::UTC);
        before = after;
    }
    return std::nullopt;
}

QDate Calendar::dateOf(const QDateTime& instant, const QTimeZone& zone) {
    return instant.toTimeZone(zone).date();
}
