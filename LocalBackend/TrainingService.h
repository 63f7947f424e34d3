#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace localbackend {

class BackendStore;

// Training: each user's catalogue of training types (seeded with a few on
// first use, then the user's to add to, change and remove), the sessions a
// user logs per day, and the day's suggestion (the catalogue type trained
// longest ago).
class TrainingService {
public:
    explicit TrainingService(BackendStore& store);

    // {types, categories}; each type with its mapping and lastLoggedAt.
    QJsonObject listTypes(const QString& userId);
    // {name, category?, sheetColumn?, sheetValueKind?} -> {type}. A name that
    // is empty, or taken in any letter case, is refused in the envelope.
    QJsonObject addType(const QString& userId, const QJsonObject& body);
    // {typeId, name?, sheetColumn?|null, sheetValueKind?|null,
    // clearCategory?|category?} -> {type}. An absent key leaves its field
    // alone; null clears the mapping; clearCategory clears the category.
    QJsonObject updateType(const QString& userId, const QJsonObject& body);
    // {typeId} -> {removed, typeId}; the logged sessions stay.
    QJsonObject removeType(const QString& userId, const QString& typeId);
    // Logs each {type, durationMins?, note?, category?} on `localDate`;
    // answers {sessions: [{id, localDate, type, ...}]}. A session without a
    // type, or a date that is not a day key, is refused in the envelope.
    QJsonObject logTraining(const QString& userId, const QJsonArray& sessions,
                            const QString& localDate);
    // Deletes the user's sessions with these ids; others' ids are passed over.
    QJsonObject deleteTraining(const QString& userId, const QJsonArray& ids);
    // The day state's "trainingSuggestion": the catalogue type logged longest
    // ago (never logged first), with every type ranked.
    QJsonObject suggestion(const QString& userId, const QString& date);

private:
    void seedIfNew(const QString& userId);
    QJsonArray typesOf(const QString& userId);
    QJsonObject typeOf(const QString& userId, const QString& typeId);
    bool nameTaken(const QString& userId, const QString& name, const QString& exceptId);

    BackendStore& m_store;
};

} // namespace localbackend
