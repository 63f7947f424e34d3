#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace localbackend {

class BackendStore;

// Training: a fixed catalogue of training types shared by every user, the
// sessions a user logs per day, and the day's suggestion (the catalogue type
// trained longest ago).
class TrainingService {
public:
    explicit TrainingService(BackendStore& store);

    // {types, categories}
    QJsonObject listTypes() const;
    // Logs each {type, durationMins?, note?, category?} on `localDate`;
    // answers {sessions: [{id, localDate, type, ...}]}. A session without a
    // type, or a date that is not a day key, is refused in the envelope.
    QJsonObject logTraining(const QString& userId, const QJsonArray& sessions,
                            const QString& localDate);
    // Deletes the user's sessions with these ids; others' ids are passed over.
    QJsonObject deleteTraining(const QString& userId, const QJsonArray& ids);
    // The day state's "trainingSuggestion": the catalogue type logged longest
    // ago (never logged first), with every type ranked.
    QJsonObject suggestion(const QString& userId, const QString& date) const;

private:
    BackendStore& m_store;
};

} // namespace localbackend
