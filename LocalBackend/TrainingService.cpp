#include "TrainingService.h"

#include "BackendStore.h"
#include "DayService.h"
#include "RouteError.h"

#include <QHash>

#include <algorithm>

namespace localbackend {

namespace {

struct SeedType {
    const char* id;
    const char* name;
    const char* category;
    const char* valueKind; // "minutes" or nullptr
};

const SeedType kTypes[] = {
    {"training-running", "Running", "Cardio", "minutes"},
    {"training-cycling", "Cycling", "Cardio", "minutes"},
    {"training-strength", "Strength", "Strength", nullptr},
    {"training-squats", "Squats", "Strength", nullptr},
    {"training-yoga", "Yoga", "Mobility", "minutes"},
};

} // namespace

TrainingService::TrainingService(BackendStore& store)
    : m_store(store) {}

QJsonObject TrainingService::listTypes() const {
    QJsonArray types;
    QJsonArray categories;
    int order = 0;
    for (const SeedType& seed : kTypes) {
        QJsonObject type{{QStringLiteral("id"), QString::fromLatin1(seed.id)},
                         {QStringLiteral("name"), QString::fromLatin1(seed.name)},
                         {QStringLiteral("category"), QString::fromLatin1(seed.category)},
                         {QStringLiteral("sortOrder"), order++}};
        if (seed.valueKind) {
            type.insert(QStringLiteral("sheetValueKind"), QString::fromLatin1(seed.valueKind));
            type.insert(QStringLiteral("sheetColumn"), QStringLiteral("B"));
        }
        types.append(type);
        if (!categories.contains(QString::fromLatin1(seed.category)))
            categories.append(QString::fromLatin1(seed.category));
    }
    return {{QStringLiteral("types"), types}, {QStringLiteral("categories"), categories}};
}

QJsonObject TrainingService::logTraining(const QString& userId, const QJsonArray& sessions,
                                         const QString& localDate) {
    if (!DayService::isDayKey(localDate))
        throw RouteError::toolError(QStringLiteral("localDate must be a day key"));
    for (const QJsonValue& value : sessions) {
        if (value.toObject().value(QStringLiteral("type")).toString().trimmed().isEmpty())
            throw RouteError::toolError(QStringLiteral("every session needs a type"));
    }
    auto lock = m_store.lock();
    QJsonArray logged;
    for (const QJsonValue& value : sessions) {
        const QJsonObject session = value.toObject();
        const QString id = BackendStore::newId();
        const QString type = session.value(QStringLiteral("type")).toString().trimmed();
        std::optional<QString> note;
        if (session.value(QStringLiteral("note")).isString())
            note = session.value(QStringLiteral("note")).toString();
        m_store
            .prepare("INSERT INTO training_logs(id, user_id, date, type, note) "
                     "VALUES(?1, ?2, ?3, ?4, ?5)")
            .bind(1, id)
            .bind(2, userId)
            .bind(3, localDate)
            .bind(4, type)
            .bind(5, note)
            .run();
        QJsonObject row{{QStringLiteral("id"), id},
                        {QStringLiteral("localDate"), localDate},
                        {QStringLiteral("type"), type}};
        for (const char* key : {"durationMins", "note", "category"}) {
            const QString name = QString::fromLatin1(key);
            if (session.contains(name))
                row.insert(name, session.value(name));
        }
        logged.append(row);
    }
    return {{QStringLiteral("sessions"), logged}};
}

QJsonObject TrainingService::deleteTraining(const QString& userId, const QJsonArray& ids) {
    auto lock = m_store.lock();
    int deleted = 0;
    for (const QJsonValue& id : ids) {
        deleted += m_store.prepare("DELETE FROM training_logs WHERE user_id = ?1 AND id = ?2")
                       .bind(1, userId)
                       .bind(2, id.toString())
                       .run();
    }
    return {{QStringLiteral("ok"), true}, {QStringLiteral("deletedCount"), deleted}};
}

QJsonObject TrainingService::suggestion(const QString& userId, const QString& date) const {
    QHash<QString, QString> lastLogged; // lower-cased type name -> latest day key
    {
        auto row = m_store.prepare(
            "SELECT type, MAX(date) FROM training_logs WHERE user_id = ?1 AND date < ?2 "
            "GROUP BY type");
        row.bind(1, userId).bind(2, date);
        while (row.next())
            lastLogged.insert(row.text(0).toLower(), row.text(1));
    }
    struct Ranked {
        const SeedType* seed;
        QString last; // empty when never logged
    };
    QList<Ranked> ranked;
    for (const SeedType& seed : kTypes)
        ranked.append({&seed, lastLogged.value(QString::fromLatin1(seed.name).toLower())});
    // Never logged first, then the oldest; the catalogue order breaks ties.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.last < b.last; });
    QJsonArray list;
    double score = 1.0;
    for (const Ranked& entry : ranked) {
        list.append(
            QJsonObject{{QStringLiteral("typeId"), QString::fromLatin1(entry.seed->id)},
                        {QStringLiteral("type"), QString::fromLatin1(entry.seed->name)},
                        {QStringLiteral("category"), QString::fromLatin1(entry.seed->category)},
                        {QStringLiteral("score"), score},
                        {QStringLiteral("reason"), QStringLiteral("most_due")}});
        score -= 0.15;
    }
    QJsonObject best = list.first().toObject();
    best.insert(QStringLiteral("ranked"), list);
    return best;
}

} // namespace localbackend
