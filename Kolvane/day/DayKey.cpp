#include "day/DayKey.h"

#include <QRegularExpression>

QString DayKey::fromInstant(const QDateTime& instant) {
    // toLocalTime() converts with the zone in force now, not one cached at start.
    return fromDate(instant.toLocalTime().date());
}

QString DayKey::fromDate(const QDate& date) {
    if (!date.isValid())
        return {};
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString DayKey::offsetDays(int days, const QDateTime& now) {
    const QDateTime moved = now.toLocalTime().addDays(days);
    return fromInstant(moved.isValid() ? moved : now);
}

std::optional<QDate> DayKey::toDate(const QString& key) {
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    const QRegularExpressionMatch match = pattern.match(key);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}
