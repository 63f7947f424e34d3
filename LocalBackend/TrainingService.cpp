/*
 * Keeps each user's catalogue of training types and log of sessions in the store's tables, and
 * builds JSON answers from them. Lookups, name checks and rankings go through typesOf, which seeds
 * the catalogue first. Logs hold a type's name rather than its id, and the two are matched by
 * lower-cased name, so a log can outlive its type. The public methods work under the store's lock,
 * and seedIfNew takes it again beneath them, so the same thread must be able to lock twice.
 */
#include "TrainingService.h"

#include "BackendStore.h"
#include "DayRules.h"
#include "RouteError.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace localbackend {

namespace {

struct SeedType {
    const char* id;
    const char* name;
    const char* category;
    const char* valueKind; // "minutes" or nullptr
    const char* column;    // with a value kind
};

// The minutes go to columns of their own, past every column the coach's
// sheet layout reads (A to J, its targets table K to O).
const SeedType kTypes[] = {
    {"training-running", "Running", "Cardio", "minutes", "P"},
    {"training-cycling", "Cycling", "Cardio", "minutes", "Q"},
    {"training-strength", "Strength", "Strength", nullptr, nullptr},
    {"training-squats", "Squats", "Strength", nullptr, nullptr},
    {"training-yoga", "Yoga", "Mobility", "minutes", "R"},
};

} // namespace

TrainingService::TrainingService(BackendStore& store)
    : m_store(store) {}

// Gives a user the starter types once. The row in training_catalogues, not the presence of types,
// tells that this was done, so a user who removes all types does not get them back.
void TrainingService::seedIfNew(const QString& userId) {
    auto lock = m_store.lock();
    auto known = m_store.prepare("SELECT 1 FROM training_catalogues WHERE user_id = ?1");
    known.bind(1, userId);
    if (known.next())
        return;
    m_store.prepare("INSERT INTO training_catalogues(user_id) VALUES(?1)").bind(1, userId).run();
    int order = 0;
    for (const SeedType& seed : kTypes) {
        std::optional<QString> kind;
        std::optional<QString> column;
        if (seed.valueKind) {
            kind = QString::fromLatin1(seed.valueKind);
            column = QString::fromLatin1(seed.column);
        }
        m_store
            .prepare("INSERT INTO training_types(user_id, id, name, category, sort_order, "
                     "sheet_column, sheet_value_kind) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
            .bind(1, userId)
            .bind(2, QString::fromLatin1(seed.id))
            .bind(3, QString::fromLatin1(seed.name))
            .bind(4, QString::fromLatin1(seed.category))
            .bind(5, order++)
            .bind(6, column)
            .bind(7, kind)
            .run();
    }
}

QJsonArray TrainingService::typesOf(const QString& userId) {
    seedIfNew(userId);
    QHash<QString, QString> lastLogged; // lower-cased name -> latest day key
    {
        // Grouping may return one name in several spellings, so the loop folds them under the
        // lower-cased name and keeps the later day: Running three days ago and running yesterday
        // end as yesterday.
        auto row = m_store.prepare(
            "SELECT type, MAX(date) FROM training_logs WHERE user_id = ?1 GROUP BY type");
        row.bind(1, userId);
        while (row.next()) {
            const QString key = row.text(0).toLower();
            // A missing key reads as an empty string, which sorts before a day key. The comparison
            // is of text and relies on day keys sorting in date order.
            if (row.text(1) > lastLogged.value(key))
                lastLogged.insert(key, row.text(1));
        }
    }
    QJsonArray types;
    auto row =
        m_store.prepare("SELECT id, name, category, sort_order, sheet_column, sheet_value_kind "
                        "FROM training_types WHERE user_id = ?1 ORDER BY sort_order, rowid");
    row.bind(1, userId);
    while (row.next()) {
        QJsonObject type{{QStringLiteral("id"), row.text(0)},
                         {QStringLiteral("name"), row.text(1)},
                         {QStringLiteral("sortOrder"), row.integer(3)}};
        if (const auto category = row.optionalText(2))
            type.insert(QStringLiteral("category"), *category);
        if (const auto column = row.optionalText(4))
            type.insert(QStringLiteral("sheetColumn"), *column);
        if (const auto kind = row.optionalText(5))
            type.insert(QStringLiteral("sheetValueKind"), *kind);
        const QString last = lastLogged.value(row.text(1).toLower());
        if (!last.isEmpty())
            type.insert(QStringLiteral("lastLoggedAt"), last);
        types.append(type);
    }
    return types;
}

// Searches the full list, so the answer has the same shape as an entry of listTypes. An id not in
// this user's catalogue gives an empty object, which updateType takes as not found.
QJsonObject TrainingService::typeOf(const QString& userId, const QString& typeId) {
    for (const QJsonValue& type : typesOf(userId)) {
        if (type[QStringLiteral("id")].toString() == typeId)
            return type.toObject();
    }
    return {};
}

// Case is ignored because logs are matched by lower-cased name, and two types differing only in
// case would share them. exceptId leaves out the type being renamed, so running can become
// Running.
bool TrainingService::nameTaken(const QString& userId, const QString& name,
                                const QString& exceptId) {
    for (const QJsonValue& type : typesOf(userId)) {
        if (type[QStringLiteral("id")].toString() != exceptId &&
            type[QStringLiteral("name")].toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Categories come in the order the types first use them; the starter types give Cardio, Strength,
// Mobility.
QJsonObject TrainingService::listTypes(const QString& userId) {
    auto lock = m_store.lock();
    const QJsonArray types = typesOf(userId);
    QJsonArray categories;
    for (const QJsonValue& type : types) {
        const QString category = type[QStringLiteral("category")].toString();
        if (!category.isEmpty() && !categories.contains(category))
            categories.append(category);
    }
    return {{QStringLiteral("types"), types}, {QStringLiteral("categories"), categories}};
}

namespace {

// The text under `key` when it is one, trimmed; none otherwise.
std::optional<QString> trimmedText(const QJsonObject& body, const char* key) {
    // An absent key, a null and a number all give none, while blanks give an empty text.
    // updateType needs the difference: none leaves the name as it is, an empty one is refused.
    const QJsonValue value = body.value(QString::fromLatin1(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString().trimmed();
}

std::optional<QString> nonEmpty(std::optional<QString> text) {
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// A value kind the app knows, or none.
std::optional<QString> valueKind(const QJsonObject& body) {
    const std::optional<QString> kind = trimmedText(body, "sheetValueKind");
    if (kind && (*kind == QLatin1String("name") || *kind == QLatin1String("minutes") ||
                 *kind == QLatin1String("checkbox")))
        return kind;
    return std::nullopt;
}

} // namespace

QJsonObject TrainingService::addType(const QString& userId, const QJsonObject& body) {
    const QString name = trimmedText(body, "name").value_or(QString());
    if (name.isEmpty())
        throw RouteError::toolError(QStringLiteral("a training type needs a name"));
    // The lock spans the name check, the choice of place and the INSERT, so two calls cannot both
    // find the same name free.
    auto lock = m_store.lock();
    if (nameTaken(userId, name, {}))
        throw RouteError::toolError(
            QStringLiteral("A training type named %1 already exists.").arg(name));
    // nameTaken has seeded the catalogue by now, with places 0 to 4, so a new user's first own
    // type gets 5. With all types removed MAX is null and COALESCE gives 0.
    qint64 order = 0;
    {
        auto row = m_store.prepare(
            "SELECT COALESCE(MAX(sort_order) + 1, 0) FROM training_types WHERE user_id = ?1");
        row.bind(1, userId);
        if (row.next())
            order = row.integer(0);
    }
    const QString id = BackendStore::newId();
    const std::optional<QString> column = nonEmpty(trimmedText(body, "sheetColumn"));
    m_store
        .prepare("INSERT INTO training_types(user_id, id, name, category, sort_order, "
                 "sheet_column, sheet_value_kind) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, userId)
        .bind(2, id)
        .bind(3, name)
        .bind(4, nonEmpty(trimmedText(body, "category")))
        .bind(5, order)
        .bind(6, column)
        .bind(7, column ? valueKind(body) : std::nullopt)
        .run();
    return {{QStringLiteral("type"), typeOf(userId, id)}};
}

// Applies the keys that are present, each group with its own UPDATE. The unknown id and both name
// refusals are thrown before the first write, so a refused call changes nothing; a new check that
// throws belongs up there too.
QJsonObject TrainingService::updateType(const QString& userId, const QJsonObject& body) {
    const QString typeId = body.value(QStringLiteral("typeId")).toString();
    auto lock = m_store.lock();
    QJsonObject type = typeOf(userId, typeId);
    if (type.isEmpty())
        throw RouteError::toolError(QStringLiteral("no such training type"));
    if (const std::optional<QString> name = trimmedText(body, "name")) {
        if (name->isEmpty())
            throw RouteError::toolError(QStringLiteral("a training type needs a name"));
        if (nameTaken(userId, *name, typeId))
            throw RouteError::toolError(
                QStringLiteral("A training type named %1 already exists.").arg(*name));
        m_store.prepare("UPDATE training_types SET name = ?3 WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, typeId)
            .bind(3, *name)
            .run();
    }
    // The column and its value kind are written as a pair: null or a blank column clears both, and
    // a new column sent without a kind clears the old kind.
    if (body.contains(QStringLiteral("sheetColumn"))) {
        const std::optional<QString> column = nonEmpty(trimmedText(body, "sheetColumn"));
        m_store
            .prepare("UPDATE training_types SET sheet_column = ?3, sheet_value_kind = ?4 "
                     "WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, typeId)
            .bind(3, column)
            .bind(4, column ? valueKind(body) : std::nullopt)
            .run();
    } else if (body.contains(QStringLiteral("sheetValueKind"))) {
        // A kind on its own applies only where a column is set, which keeps the rule that no kind
        // stands without a column. Null or an unknown kind clears it.
        m_store
            .prepare("UPDATE training_types SET sheet_value_kind = ?3 "
                     "WHERE user_id = ?1 AND id = ?2 AND sheet_column IS NOT NULL")
            .bind(1, userId)
            .bind(2, typeId)
            .bind(3, valueKind(body))
            .run();
    }
    // clearCategory wins over a category in the same body. A category that is not a string changes
    // nothing, while a blank one is stored as none.
    if (body.value(QStringLiteral("clearCategory")).toBool()) {
        m_store.prepare("UPDATE training_types SET category = NULL WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, typeId)
            .run();
    } else if (const std::optional<QString> category = trimmedText(body, "category")) {
        m_store.prepare("UPDATE training_types SET category = ?3 WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, typeId)
            .bind(3, nonEmpty(category))
            .run();
    }
    return {{QStringLiteral("type"), typeOf(userId, typeId)}};
}

// Seeding comes first because a delete on an unseeded catalogue would find nothing, and the next
// read would then add the type the user had just removed.
QJsonObject TrainingService::removeType(const QString& userId, const QString& typeId) {
    auto lock = m_store.lock();
    seedIfNew(userId);
    const int removed = m_store.prepare("DELETE FROM training_types WHERE user_id = ?1 AND id = ?2")
                            .bind(1, userId)
                            .bind(2, typeId)
                            .run();
    return {{QStringLiteral("removed"), removed > 0}, {QStringLiteral("typeId"), typeId}};
}

// The first loop checks the whole batch before the second writes, so one session without a type
// refuses the batch with nothing stored. The type need not be in the catalogue.
QJsonObject TrainingService::logTraining(const QString& userId, const QJsonArray& sessions,
                                         const QString& localDate) {
    if (!dayrules::isDayKey(localDate))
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
        // The minutes the user typed are kept with the session and read back
        // with the day.
        std::optional<double> minutes;
        // Only a finite JSON number counts, and halves round away from zero, so 42.5 is stored as
        // 43. A number sent as text leaves the minutes empty.
        if (const QJsonValue value = session.value(QStringLiteral("durationMins"));
            value.isDouble() && std::isfinite(value.toDouble()))
            minutes = std::round(value.toDouble());
        m_store
            .prepare("INSERT INTO training_logs(id, user_id, date, type, note, duration_mins) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
            .bind(1, id)
            .bind(2, userId)
            .bind(3, localDate)
            .bind(4, type)
            .bind(5, note)
            .bind(6, minutes)
            .run();
        QJsonObject row{{QStringLiteral("id"), id},
                        {QStringLiteral("localDate"), localDate},
                        {QStringLiteral("type"), type}};
        // These keys go back as the client sent them, and only if it sent them. category is
        // answered but has no place in the INSERT above.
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

// Ranks by the last day before `date`; sessions of the day itself are left out, so logging on that
// day leaves its suggestion as it was. That is why it builds its own table instead of using
// lastLoggedAt, which has no such limit.
QJsonObject TrainingService::suggestion(const QString& userId, const QString& date) {
    auto lock = m_store.lock();
    QHash<QString, QString> lastLogged; // lower-cased type name -> latest day key
    {
        auto row = m_store.prepare(
            "SELECT type, MAX(date) FROM training_logs WHERE user_id = ?1 AND date < ?2 "
            "GROUP BY type");
        row.bind(1, userId).bind(2, date);
        while (row.next()) {
            const QString key = row.text(0).toLower();
            if (row.text(1) > lastLogged.value(key))
                lastLogged.insert(key, row.text(1));
        }
    }
    struct Ranked {
        QJsonObject type;
        QString last; // empty when never logged
    };
    QList<Ranked> ranked;
    for (const QJsonValue& type : typesOf(userId))
        ranked.append(
            {type.toObject(), lastLogged.value(type[QStringLiteral("name")].toString().toLower())});
    // Reached when the user has removed every type; list.first() below needs at least one entry.
    if (ranked.isEmpty())
        return {};
    // Never logged first, then the oldest; the catalogue order breaks ties.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.last < b.last; });
    QJsonArray list;
    // The score follows the place in the ranking, not the days passed: the five starter types get
    // 1.0, 0.85, 0.7, 0.55 and 0.4.
    double score = 1.0;
    for (const Ranked& entry : ranked) {
        QJsonObject item{{QStringLiteral("typeId"), entry.type[QStringLiteral("id")]},
                         {QStringLiteral("type"), entry.type[QStringLiteral("name")]},
                         {QStringLiteral("score"), score},
                         {QStringLiteral("reason"), QStringLiteral("most_due")}};
        if (entry.type.contains(QStringLiteral("category")))
            item.insert(QStringLiteral("category"), entry.type[QStringLiteral("category")]);
        list.append(item);
        score -= 0.15;
    }
    // The answer is the top entry with the whole ranking added, itself included. best is a copy,
    // so the entries in the list carry no ranking of their own.
    QJsonObject best = list.first().toObject();
    best.insert(QStringLiteral("ranked"), list);
    return best;
}

} // namespace localbackend
