/*
 * Stores the answers of a daily check-up, the sleep hours of a day and each user's settings for
 * the form, and derives from them which parts of the day are filled. The form itself is a fixed
 * table in code; fieldDefs lays the user's saved slots, order and training links over it. decorate
 * is where reading comes together: it puts the definitions into a day's state and then passes the
 * same definitions to today for counting. The log and save methods check their whole input before
 * they write, so a refused request changes nothing. Slots missing from a definition count as
 * morning throughout.
 */
#include "CheckupService.h"

#include "BackendStore.h"
#include "RouteError.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>

#include <cmath>

namespace localbackend {

namespace {

// Run at each construction, hence IF NOT EXISTS. The primary keys are what the ON CONFLICT clauses
// below rely on to keep one row per user, day and field. type_ids holds a JSON array as text.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS checkup_values(
  user_id TEXT NOT NULL, date TEXT NOT NULL, field_key TEXT NOT NULL, value TEXT NOT NULL,
  filled_at TEXT NOT NULL, PRIMARY KEY(user_id, date, field_key));
CREATE TABLE IF NOT EXISTS checkup_field_config(
  user_id TEXT NOT NULL, field_key TEXT NOT NULL, slot TEXT NOT NULL,
  sort_order INTEGER NOT NULL, PRIMARY KEY(user_id, field_key));
CREATE TABLE IF NOT EXISTS checkup_field_links(
  user_id TEXT NOT NULL, field_key TEXT NOT NULL, type_ids TEXT NOT NULL, category TEXT,
  PRIMARY KEY(user_id, field_key));
CREATE TABLE IF NOT EXISTS daily_metrics(
  user_id TEXT NOT NULL, date TEXT NOT NULL, sleep_h REAL NOT NULL, PRIMARY KEY(user_id, date));
)sql";

// One row of the form. A null unit or slot is left out of the JSON instead of being sent as null
// or an empty string.
struct SheetField {
    const char* key;
    const char* label;
    const char* kind;
    const char* unit;
    bool required;
    const char* slot; // null: none (the morning)
};

// The coach sheet of the demo accounts: every kind and every slot.
const SheetField kSheetFields[] = {
    {"weight", "Weight", "number", "kg", false, "morning"},
    {"sleep", "Sleep", "number", "h", true, "morning"},
    {"energy", "Energy", "number", "/10", true, "both"},
    {"mood", "Mood", "text", nullptr, false, "evening"},
    {"stretched", "Stretched", "yes-no", nullptr, false, "evening"},
    {"run_km", "Run", "number", "km", false, "evening"},
    {"walk_min", "Walk", "number", "min", false, nullptr},
};

// ISO parsing can also accept a date followed by a time, so the length is checked as well:
// "2024-03-05T10:00" has 16 characters and is refused. Dates are compared as text in the queries,
// so a day needs exactly one spelling.
bool isDayKey(const QString& text) {
    return QDate::fromString(text, Qt::ISODate).isValid() && text.size() == 10;
}

// A missing or unknown slot falls back to morning, which is how "walk_min", with no slot of its
// own, is placed.
QString slotOf(const QJsonObject& field) {
    const QString slot = field.value(QStringLiteral("slot")).toString();
    return slot == QLatin1String("evening") || slot == QLatin1String("both")
               ? slot
               : QStringLiteral("morning");
}

} // namespace

// Creates the four tables above. The weights and training_types tables, which some queries here
// read too, are not among them and have to exist by the time those queries run.
CheckupService::CheckupService(BackendStore& store, bool sheetFields)
    : m_store(store)
    , m_sheetFields(sheetFields) {
    auto guard = m_store.lock();
    m_store.exec(kSchema);
}

// Loads the user's settings into two maps by field key, then walks the fixed form once and applies
// them. Settings for a key that the form does not have are ignored.
QJsonObject CheckupService::fieldDefs(const QString& userId) {
    auto guard = m_store.lock();
    QHash<QString, std::pair<QString, qint64>> config;
    auto rows = m_store.prepare(
        "SELECT field_key, slot, sort_order FROM checkup_field_config WHERE user_id = ?1");
    rows.bind(1, userId);
    while (rows.next())
        config.insert(rows.text(0), {rows.text(1), rows.integer(2)});
    QHash<QString, QJsonObject> links;
    auto linkRows = m_store.prepare(
        "SELECT field_key, type_ids, category FROM checkup_field_links WHERE user_id = ?1");
    linkRows.bind(1, userId);
    while (linkRows.next()) {
        QJsonObject link{{QStringLiteral("typeIds"),
                          QJsonDocument::fromJson(linkRows.text(1).toUtf8()).array()}};
        QJsonArray names;
        for (const QJsonValue& id : link.value(QStringLiteral("typeIds")).toArray()) {
            auto name =
                m_store.prepare("SELECT name FROM training_types WHERE user_id = ?1 AND id = ?2");
            name.bind(1, userId).bind(2, id.toString());
            // A type that is no longer found adds no name while its id stays in typeIds, so the
            // two arrays can differ in length and must not be paired by index.
            if (name.next())
                names.append(name.text(0));
        }
        link.insert(QStringLiteral("typeNames"), names);
        if (const auto category = linkRows.optionalText(2))
            link.insert(QStringLiteral("category"), *category);
        links.insert(linkRows.text(0), link);
    }

    QList<std::pair<qint64, QJsonObject>> ordered;
    qint64 index = 0;
    for (const SheetField& entry : kSheetFields) {
        const QString key = QString::fromLatin1(entry.key);
        QJsonObject field{{QStringLiteral("key"), key},
                          {QStringLiteral("label"), QString::fromLatin1(entry.label)},
                          {QStringLiteral("inputKind"), QString::fromLatin1(entry.kind)},
                          {QStringLiteral("required"), entry.required}};
        if (entry.unit)
            field.insert(QStringLiteral("unit"), QString::fromLatin1(entry.unit));
        if (entry.slot)
            field.insert(QStringLiteral("slot"), QString::fromLatin1(entry.slot));
        // The default order is the position in the form, and it advances for configured fields
        // too, so saved orders and defaults share one scale.
        qint64 order = index++;
        // A saved row replaces both slot and order. The slot is set here even for a field that has
        // none in the form.
        if (const auto it = config.constFind(key); it != config.constEnd()) {
            field.insert(QStringLiteral("slot"), it->first);
            order = it->second;
        }
        // A saved link takes the place of the built-in entries for "run_km" and "walk_min". The
        // latter gets just a suggestion under a different key, so today still counts it as a field
        // to fill in.
        if (links.contains(key)) {
            field.insert(QStringLiteral("trainingLink"), links.value(key));
        } else if (key == QLatin1String("run_km")) {
            field.insert(
                QStringLiteral("trainingLink"),
                QJsonObject{
                    {QStringLiteral("typeIds"), QJsonArray{QStringLiteral("training-running")}},
                    {QStringLiteral("typeNames"), QJsonArray{QStringLiteral("Running")}}});
        } else if (key == QLatin1String("walk_min")) {
            field.insert(QStringLiteral("trainingLinkSuggestion"),
                         QJsonObject{{QStringLiteral("typeIds"), QJsonArray{}},
                                     {QStringLiteral("category"), QStringLiteral("Cardio")}});
        }
        ordered.append({order, field});
    }
    // The sort must be stable because a saved order can equal a default one. With "run_km" set to
    // 0 and nothing else saved, "weight" also has 0 and stays first, then come "run_km" and
    // "sleep" with 1.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QJsonArray fields;
    for (const auto& entry : ordered)
        fields.append(entry.second);
    return {{QStringLiteral("source"), QStringLiteral("sheet")},
            {QStringLiteral("fields"), fields}};
}

// Returns the stored answers, oldest first, and the expected and filled counts per slot. The
// answers are listed even when defs has no such field, while the counts follow defs alone.
QJsonObject CheckupService::today(const QString& userId, const QString& date,
                                  const QJsonObject& defs) {
    auto guard = m_store.lock();
    QJsonArray values;
    QHash<QString, QString> byKey;
    auto rows = m_store.prepare("SELECT field_key, value, filled_at FROM checkup_values "
                                "WHERE user_id = ?1 AND date = ?2 ORDER BY filled_at");
    rows.bind(1, userId).bind(2, date);
    while (rows.next()) {
        values.append(QJsonObject{{QStringLiteral("key"), rows.text(0)},
                                  {QStringLiteral("value"), rows.text(1)},
                                  {QStringLiteral("filledAt"), rows.text(2)}});
        byKey.insert(rows.text(0), rows.text(1));
    }
    // Weight and sleep can also be logged outside the check-up. A row for the day in either table
    // marks that field as filled, even without an answer in checkup_values.
    auto weight = m_store.prepare("SELECT 1 FROM weights WHERE user_id = ?1 AND date = ?2");
    weight.bind(1, userId).bind(2, date);
    const bool weighed = weight.next();
    auto sleep = m_store.prepare("SELECT 1 FROM daily_metrics WHERE user_id = ?1 AND date = ?2");
    sleep.bind(1, userId).bind(2, date);
    const bool slept = sleep.next();

    QJsonArray slotList;
    for (const QString& slotKey : {QStringLiteral("morning"), QStringLiteral("evening")}) {
        qint64 expected = 0;
        qint64 filled = 0;
        for (const QJsonValue& value : defs.value(QStringLiteral("fields")).toArray()) {
            const QJsonObject field = value.toObject();
            const QString slot = slotOf(field);
            // A field for both slots is counted in each, and its single stored answer fills both.
            // The unconfigured form expects four fields in the morning (weight, sleep, energy,
            // walk_min) and three in the evening (energy, mood, stretched).
            if (slot != slotKey && slot != QLatin1String("both"))
                continue;
            // A field linked to training is left out of both counts, so it can never keep a slot
            // from being complete.
            if (field.contains(QStringLiteral("trainingLink")))
                continue;
            const QString key = field.value(QStringLiteral("key")).toString();
            ++expected;
            // An absent key gives an empty string here, so a missing answer and an empty one both
            // count as not filled.
            if ((key == QLatin1String("weight") && weighed) ||
                (key == QLatin1String("sleep") && slept) || !byKey.value(key).isEmpty())
                ++filled;
        }
        slotList.append(QJsonObject{{QStringLiteral("slotKey"), slotKey},
                                    {QStringLiteral("expected"), expected},
                                    {QStringLiteral("filled"), filled}});
    }
    return {{QStringLiteral("values"), values}, {QStringLiteral("slots"), slotList}};
}

// Collects the slots in which at least one answer exists for the day; it does not tell whether a
// slot is complete.
QSet<QString> CheckupService::answeredSlots(const QString& userId, const QString& date,
                                            const QJsonObject& defs) {
    auto guard = m_store.lock();
    // Non-empty defs are replaced by the user's own definitions when the fixed form is in use.
    // Empty defs stay empty, and then each answered key falls to morning below.
    const QJsonObject used = !defs.isEmpty() && m_sheetFields ? fieldDefs(userId) : defs;
    QHash<QString, QString> slotByKey;
    for (const QJsonValue& value : used.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject field = value.toObject();
        slotByKey.insert(field.value(QStringLiteral("key")).toString(), slotOf(field));
    }
    QStringList keys;
    auto rows = m_store.prepare("SELECT field_key FROM checkup_values WHERE user_id = ?1 AND "
                                "date = ?2 AND value != ''");
    rows.bind(1, userId).bind(2, date);
    while (rows.next())
        keys.append(rows.text(0));
    auto sleep = m_store.prepare("SELECT 1 FROM daily_metrics WHERE user_id = ?1 AND date = ?2");
    sleep.bind(1, userId).bind(2, date);
    if (sleep.next())
        keys.append(QStringLiteral("sleep"));
    QSet<QString> answered;
    // Slots go in as they are defined, so an answered "energy" adds "both" under its default slot,
    // not "morning" and "evening"; the caller has to allow for that third value.
    for (const QString& key : keys)
        answered.insert(slotByKey.value(key, QStringLiteral("morning")));
    return answered;
}

// Changes state in place. The presence of checkupFieldDefs is the signal to act, so that key must
// be set before this is called.
void CheckupService::decorate(const QString& userId, const QString& date, QJsonObject& state) {
    if (!state.contains(QStringLiteral("checkupFieldDefs")))
        return; // not a demo day
    QJsonObject defs = state.value(QStringLiteral("checkupFieldDefs")).toObject();
    if (m_sheetFields) {
        // Has to come before today, so that the counts follow the slots this user has chosen and
        // agree with the definitions sent along.
        defs = fieldDefs(userId);
        state.insert(QStringLiteral("checkupFieldDefs"), defs);
    }
    state.insert(QStringLiteral("checkupToday"), today(userId, date, defs));
}

QJsonObject CheckupService::logCheckup(const QString& userId, const QJsonObject& body) {
    const QString date = body.value(QStringLiteral("localDate")).toString();
    if (!isDayKey(date))
        throw RouteError::toolError(QStringLiteral("invalid_input"));
    const QJsonArray checkins = body.value(QStringLiteral("checkins")).toArray();
    // All entries are checked before the first write, so one bad entry cannot leave the others
    // half saved. The value has to be a string, but an empty one passes because it has a meaning
    // below.
    for (const QJsonValue& checkin : checkins) {
        if (!checkin.toObject().value(QStringLiteral("value")).isString() ||
            checkin.toObject().value(QStringLiteral("fieldKey")).toString().isEmpty())
            throw RouteError::toolError(QStringLiteral("invalid_input"));
    }
    auto guard = m_store.lock();
    // Taken once, so all answers of one request carry the same filled_at.
    const QString now = m_store.now().toUTC().toString(Qt::ISODate);
    for (const QJsonValue& value : checkins) {
        const QJsonObject checkin = value.toObject();
        const QString key = checkin.value(QStringLiteral("fieldKey")).toString();
        const QString text = checkin.value(QStringLiteral("value")).toString();
        // An empty answer clears the field: its row is deleted, and today no longer lists it.
        if (text.isEmpty()) {
            m_store
                .prepare("DELETE FROM checkup_values WHERE user_id = ?1 AND date = ?2 "
                         "AND field_key = ?3")
                .bind(1, userId)
                .bind(2, date)
                .bind(3, key)
                .run();
            continue;
        }
        // Answering again overwrites the value and renews filled_at, which moves the answer
        // towards the end of today's list.
        m_store
            .prepare("INSERT INTO checkup_values(user_id, date, field_key, value, filled_at) "
                     "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(user_id, date, field_key) "
                     "DO UPDATE SET value = excluded.value, filled_at = excluded.filled_at")
            .bind(1, userId)
            .bind(2, date)
            .bind(3, key)
            .bind(4, text)
            .bind(5, now)
            .run();
    }
    return {{QStringLiteral("ok"), true}, {QStringLiteral("localDate"), date}};
}

QJsonObject CheckupService::logDailyMetrics(const QString& userId, const QJsonObject& body) {
    const QString date = body.value(QStringLiteral("localDate")).toString();
    // A missing or non-numeric sleepH becomes -1 and so fails the range check below, while a real
    // 0 is accepted. Both ends of the range, 0 and 24, are valid.
    const double sleepH = body.value(QStringLiteral("sleepH")).toDouble(-1);
    if (!isDayKey(date) || !std::isfinite(sleepH) || sleepH < 0 || sleepH > 24)
        throw RouteError::toolError(QStringLiteral("invalid_input"));
    auto guard = m_store.lock();
    // One figure is kept per day; a later one replaces it. This row is also what makes today and
    // answeredSlots treat sleep as answered.
    m_store
        .prepare("INSERT INTO daily_metrics(user_id, date, sleep_h) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(user_id, date) DO UPDATE SET sleep_h = excluded.sleep_h")
        .bind(1, userId)
        .bind(2, date)
        .bind(3, sleepH)
        .run();
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("localDate"), date},
            {QStringLiteral("sleepH"), sleepH}};
}

// Saves slot and order for the fields named in the request; rows of other fields stay as they
// were. Keys are not compared with the form, since fieldDefs passes over those it does not know.
void CheckupService::saveFieldConfig(const QString& userId, const QJsonObject& body) {
    const QJsonValue fields = body.value(QStringLiteral("fields"));
    if (!fields.isArray())
        throw RouteError::badRequest();
    for (const QJsonValue& value : fields.toArray()) {
        const QJsonObject field = value.toObject();
        const QString slot = field.value(QStringLiteral("slot")).toString();
        // Stricter than slotOf: an unknown slot is refused here instead of being read as morning,
        // so the table holds just the three known values.
        if (field.value(QStringLiteral("fieldKey")).toString().isEmpty() ||
            (slot != QLatin1String("morning") && slot != QLatin1String("evening") &&
             slot != QLatin1String("both")) ||
            !field.value(QStringLiteral("sortOrder")).isDouble())
            throw RouteError::badRequest();
    }
    auto guard = m_store.lock();
    for (const QJsonValue& value : fields.toArray()) {
        const QJsonObject field = value.toObject();
        // sortOrder arrives as a JSON number and is cut to a whole one, so 2.7 is stored as 2.
        m_store
            .prepare("INSERT INTO checkup_field_config(user_id, field_key, slot, sort_order) "
                     "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(user_id, field_key) DO UPDATE SET "
                     "slot = excluded.slot, sort_order = excluded.sort_order")
            .bind(1, userId)
            .bind(2, field.value(QStringLiteral("fieldKey")).toString())
            .bind(3, field.value(QStringLiteral("slot")).toString())
            .bind(4, qint64(field.value(QStringLiteral("sortOrder")).toDouble()))
            .run();
    }
}

// Replaces the link of one field as a whole: ids and category from an earlier save are not merged
// with the new ones.
void CheckupService::saveTrainingLink(const QString& userId, const QJsonObject& body) {
    const QString key = body.value(QStringLiteral("fieldKey")).toString();
    const QJsonValue ids = body.value(QStringLiteral("trainingTypeIds"));
    if (key.isEmpty() || !ids.isArray())
        throw RouteError::badRequest();
    const QString category = body.value(QStringLiteral("trainingCategory")).toString();
    auto guard = m_store.lock();
    // Deleting first serves both cases: it clears the link when the request is empty, and it frees
    // the primary key for the plain INSERT below.
    m_store.prepare("DELETE FROM checkup_field_links WHERE user_id = ?1 AND field_key = ?2")
        .bind(1, userId)
        .bind(2, key)
        .run();
    // A category alone is enough for a link, so both have to be empty before the field is left
    // without a row.
    if (ids.toArray().isEmpty() && category.isEmpty())
        return;
    // An empty category is bound as no value, not as an empty string, so that fieldDefs leaves
    // "category" out of the link.
    m_store
        .prepare("INSERT INTO checkup_field_links(user_id, field_key, type_ids, category) "
                 "VALUES(?1, ?2, ?3, ?4)")
        .bind(1, userId)
        .bind(2, key)
        .bind(3, QString::fromUtf8(QJsonDocument(ids.toArray()).toJson(QJsonDocument::Compact)))
        .bind(4, category.isEmpty() ? std::optional<QString>() : std::optional<QString>(category))
        .run();
}

} // namespace localbackend
