/*
 * Builds the JSON body for a logged weight and works out the timestamp for a typed day.
 * loggedAtForDay compares the key with the local date of `now` and passes other valid days through
 * utcTimestamp.
 */
#include "net/LogWeightBody.h"

#include "net/JsonFields.h"

QJsonObject LogWeightBody::toJson() const {
    QJsonObject object;
    JsonFields::put(object, QStringLiteral("weightKg"), weightKg);
    JsonFields::putIfPresent(object, QStringLiteral("loggedAt"), loggedAt);
    JsonFields::putIfPresent(object, QStringLiteral("source"), source);
    JsonFields::putIfPresent(object, QStringLiteral("scaleId"), scaleId);
    JsonFields::putIfPresent(object, QStringLiteral("bodyComposition"), bodyComposition);
    return object;
}

QString LogWeightBody::utcTimestamp(const QDateTime& moment) {
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QString> LogWeightBody::loggedAtForDay(const QString& dayKey, const QDateTime& now) {
    const QString today = now.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (dayKey == today)
        return std::nullopt;
    // The text names no zone, so it is read as local time: at UTC+2, 2024-03-05 becomes
    // 2024-03-05T10:00:00Z.
    const QDateTime noon = QDateTime::fromString(dayKey + QStringLiteral("T12:00:00"),
                                                 QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (!noon.isValid())
        return std::nullopt;
    return utcTimestamp(noon);
}
