#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

struct LogWeightBodyComposition {
    double impedanceOhms = 0;
    QJsonObject toJson() const { return {{QStringLiteral("impedanceOhms"), impedanceOhms}}; }
    friend bool operator==(const LogWeightBodyComposition&,
                           const LogWeightBodyComposition&) = default;
};

// One body weight for the log-weight route, as the checkup form, the quick log
// and the scale outbox all send it.
struct LogWeightBody {
    double weightKg = 0;
    std::optional<QString> loggedAt; // ISO 8601 in UTC; absent for a weight of today
    std::optional<QString> source;   // "ble_scale" from the scale outbox
    std::optional<QString> scaleId;  // the backend's id of the scale
    std::optional<LogWeightBodyComposition> bodyComposition;

    QJsonObject toJson() const;

    // A moment as the backend takes it: UTC to whole seconds with a "Z".
    static QString utcTimestamp(const QDateTime& moment);

    // The moment a weight typed for `dayKey` belongs to: nothing for today
    // (the backend stamps it), otherwise noon of that day in local time,
    // written in UTC. Nothing as well when the key is not a date.
    static std::optional<QString> loggedAtForDay(const QString& dayKey, const QDateTime& now);
};
