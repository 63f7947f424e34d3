/*
 * Keeps each user's recurring day as template slots plus per-weekday exceptions in the store, and
 * builds a concrete day by laying the exceptions over the templates. Three tables share the work:
 * the slots, the overrides keyed by slot and weekday, and a marker for users who already got their
 * starting structure. The public methods that touch the store take its lock first and the private
 * helpers rely on that, so a helper must be called with the lock held. Edits check the request
 * body before writing and refuse it by throwing a tool error whose code names the field or the
 * problem.
 */
#include "DayStructureService.h"

#include "BackendStore.h"
#include "RouteError.h"

#include <QDate>
#include <QJsonArray>

namespace localbackend {

namespace {

// Monday must stay first: weekdayOf() indexes this list by Qt's day number, and the same texts are
// stored in the overrides' weekday column.
const char* const kWeekdays[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};

// The match is exact and case-sensitive, so "mon" is refused where "MON" passes.
bool isWeekday(const QString& text) {
    for (const char* day : kWeekdays) {
        if (text == QLatin1String(day))
            return true;
    }
    return false;
}

// A string field of the body: absent or null is none; another type is refused.
std::optional<QString> optionalText(const QJsonObject& body, const char* key) {
    const QJsonValue value = body.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // The error code is built from the key, so a body with "usualTime": 7 is refused as
    // invalid_usualTime.
    if (!value.isString())
        throw RouteError::toolError(QStringLiteral("invalid_") + QLatin1String(key));
    return value.toString();
}

// A blank text counts as missing, but a text that passes is returned untrimmed. Callers that store
// a name trim it themselves, and an action such as " add " matches none of the known ones.
QString requiredText(const QJsonObject& body, const char* key) {
    const std::optional<QString> value = optionalText(body, key);
    if (!value || value->trimmed().isEmpty())
        throw RouteError::toolError(QStringLiteral("missing_") + QLatin1String(key));
    return *value;
}

// Both parts must be two characters long, so "07:05" passes while "7:05" and "07:05:00" do not.
// "24:00" fails on the hour's range.
bool isTime(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2 || parts[0].size() != 2 || parts[1].size() != 2)
        return false;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].toInt(&hourOk);
    const int minute = parts[1].toInt(&minuteOk);
    return hourOk && minuteOk && hour >= 0 && hour < 24 && minute >= 0 && minute < 60;
}

// An absent or null time passes as none, which changeTime uses to clear a stored time. An empty
// text is not the same: it has no two parts, so it is refused.
std::optional<QString> checkedTime(const QJsonObject& body) {
    const std::optional<QString> time = optionalText(body, "usualTime");
    if (time && !isTime(*time))
        throw RouteError::toolError(QStringLiteral("invalid_usualTime"));
    return time;
}

// Leaves the key out instead of writing a null, so a reader of the answer must test for its
// presence. An empty text is still a value and is written.
void putIfPresent(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value)
        object.insert(QLatin1String(key), *value);
}

} // namespace

// Keeps a reference to the store, which must therefore outlive the service. The tables are created
// only where they do not exist, so starting again on a filled store keeps its data.
DayStructureService::DayStructureService(BackendStore& store, Seeder seeder)
    : m_store(store)
    , m_seeder(std::move(seeder)) {
    auto guard = m_store.lock();
    m_store.exec("CREATE TABLE IF NOT EXISTS day_structure_slots("
                 "user_id TEXT NOT NULL, id TEXT NOT NULL, slot_type TEXT NOT NULL, "
                 "name TEXT NOT NULL, usual_time TEXT, sort_order INTEGER NOT NULL, "
                 "meal_type TEXT, checkup_slot_key TEXT, fixed_state TEXT, "
                 "training_category TEXT, training_type_id TEXT, PRIMARY KEY(user_id, id))");
    // The primary key allows one override per slot and weekday. The upserts in updateSlot() name
    // these same three columns as their conflict target, so the two must change together.
    m_store.exec("CREATE TABLE IF NOT EXISTS day_structure_overrides("
                 "user_id TEXT NOT NULL, slot_id TEXT NOT NULL, weekday TEXT NOT NULL, "
                 "usual_time TEXT, hidden INTEGER NOT NULL, "
                 "PRIMARY KEY(user_id, slot_id, weekday))");
    m_store.exec("CREATE TABLE IF NOT EXISTS day_structure_seeded(user_id TEXT PRIMARY KEY)");
}

QString DayStructureService::weekdayOf(const QString& dayKey) {
    const QDate date = QDate::fromString(dayKey, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    // Qt numbers the days from 1 for Monday to 7 for Sunday, hence the minus one: a Sunday gives
    // index 6, "SUN".
    return QString::fromLatin1(kWeekdays[date.dayOfWeek() - 1]);
}

// Gives a user the starting structure once. The marker row, not the presence of slots, decides, so
// a user who removed every slot does not get them back. The caller holds the store's lock, and the
// seeder runs under it.
void DayStructureService::ensureSeeded(const QString& userId) {
    auto seen = m_store.prepare("SELECT 1 FROM day_structure_seeded WHERE user_id = ?1");
    seen.bind(1, userId);
    if (seen.next())
        return;
    // Without a seeder the seed is empty, yet the user is still marked, so a seeder supplied later
    // is not asked for that user.
    const Seed seed = m_seeder ? m_seeder(userId) : Seed();
    // The marker and the rows belong in one transaction: a marker stored without its rows would
    // leave the user with a partial structure that is never filled in.
    m_store.transaction([&] {
        m_store.prepare("INSERT INTO day_structure_seeded(user_id) VALUES(?1)")
            .bind(1, userId)
            .run();
        for (const Row& row : seed.rows) {
            m_store
                .prepare("INSERT INTO day_structure_slots(user_id, id, slot_type, name, "
                         "usual_time, sort_order, meal_type, checkup_slot_key, fixed_state, "
                         "training_category, training_type_id) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
                .bind(1, userId)
                .bind(2, row.id)
                .bind(3, row.slotType)
                .bind(4, row.name)
                .bind(5, row.usualTime)
                .bind(6, row.sortOrder)
                .bind(7, row.mealType)
                .bind(8, row.checkupSlotKey)
                .bind(9, row.fixedState)
                .bind(10, row.trainingCategory)
                .bind(11, row.trainingTypeId)
                .run();
        }
        for (const Override& item : seed.overrides) {
            m_store
                .prepare("INSERT INTO day_structure_overrides(user_id, slot_id, weekday, "
                         "usual_time, hidden) VALUES(?1, ?2, ?3, ?4, ?5)")
                .bind(1, userId)
                .bind(2, item.slotId)
                .bind(3, item.weekday)
                .bind(4, item.usualTime)
                .bind(5, item.hidden)
                .run();
        }
        return true;
    });
}

// Seeds the user if needed, then reads the templates by sort order. Reordering one slot does not
// move the others, so two can share a position; rowid then settles the order between them.
QList<DayStructureService::Row> DayStructureService::rows(const QString& userId) {
    ensureSeeded(userId);
    QList<Row> list;
    auto row = m_store.prepare(
        "SELECT id, slot_type, name, usual_time, sort_order, meal_type, checkup_slot_key, "
        "fixed_state, training_category, training_type_id FROM day_structure_slots "
        "WHERE user_id = ?1 ORDER BY sort_order, rowid");
    row.bind(1, userId);
    while (row.next()) {
        Row item;
        item.id = row.text(0);
        item.slotType = row.text(1);
        item.name = row.text(2);
        item.usualTime = row.optionalText(3);
        item.sortOrder = row.integer(4);
        item.mealType = row.optionalText(5);
        item.checkupSlotKey = row.optionalText(6);
        item.fixedState = row.optionalText(7);
        item.trainingCategory = row.optionalText(8);
        item.trainingTypeId = row.optionalText(9);
        list.append(item);
    }
    return list;
}

QList<DayStructureService::Override> DayStructureService::overrides(const QString& userId) {
    QList<Override> list;
    auto row = m_store.prepare("SELECT slot_id, weekday, usual_time, hidden FROM "
                               "day_structure_overrides WHERE user_id = ?1 ORDER BY rowid");
    row.bind(1, userId);
    while (row.next())
        list.append({row.text(0), row.text(1), row.optionalText(2), row.integer(3) != 0});
    return list;
}

// Reports the templates with their overrides listed beside them rather than applied, so a slot
// hidden on some weekday still appears. The checkup slot key and the fixed state are not part of
// the answer.
QJsonObject DayStructureService::structure(const QString& userId) {
    auto guard = m_store.lock();
    const QList<Override> allOverrides = overrides(userId);
    QJsonArray list;
    for (const Row& row : rows(userId)) {
        QJsonObject slot{{QStringLiteral("id"), row.id},
                         {QStringLiteral("slotType"), row.slotType},
                         {QStringLiteral("name"), row.name},
                         {QStringLiteral("sortOrder"), row.sortOrder}};
        putIfPresent(slot, "usualTime", row.usualTime);
        putIfPresent(slot, "mealType", row.mealType);
        putIfPresent(slot, "trainingCategory", row.trainingCategory);
        putIfPresent(slot, "trainingTypeId", row.trainingTypeId);
        QJsonArray weekdayOverrides;
        for (const Override& item : allOverrides) {
            if (item.slotId != row.id)
                continue;
            QJsonObject json{{QStringLiteral("weekday"), item.weekday},
                             {QStringLiteral("hidden"), item.hidden}};
            putIfPresent(json, "usualTime", item.usualTime);
            weekdayOverrides.append(json);
        }
        // Inserted even when the list is empty, unlike the optional fields above.
        slot.insert(QStringLiteral("weekdayOverrides"), weekdayOverrides);
        list.append(slot);
    }
    return {{QStringLiteral("slots"), list}};
}

bool DayStructureService::hasSlot(const QString& userId, const QString& slotId) {
    auto guard = m_store.lock();
    ensureSeeded(userId);
    auto row = m_store.prepare("SELECT 1 FROM day_structure_slots WHERE user_id = ?1 AND id = ?2");
    row.bind(1, userId).bind(2, slotId);
    return row.next();
}

// The action is read first because "add" is the only one that needs no slotId. The others share
// one check that the slot belongs to this user, so an unknown action without a slotId is refused
// for the missing slotId before its name is judged.
QJsonObject DayStructureService::updateSlot(const QString& userId, const QJsonObject& body) {
    auto guard = m_store.lock();
    ensureSeeded(userId);
    const QString action = requiredText(body, "action");
    const auto slotReply = [](const QString& id) {
        return QJsonObject{{QStringLiteral("slot"), QJsonObject{{QStringLiteral("id"), id}}}};
    };
    if (action == QLatin1String("add")) {
        const QString slotType = requiredText(body, "slotType");
        const QString name = requiredText(body, "name").trimmed();
        const std::optional<QString> time = checkedTime(body);
        const std::optional<QString> mealType = optionalText(body, "mealType");
        // The new slot goes last: with a highest sort order of 4 it gets 5, and with no slots MAX
        // is NULL, so COALESCE gives 0.
        qint64 next = 0;
        {
            auto row = m_store.prepare("SELECT COALESCE(MAX(sort_order) + 1, 0) FROM "
                                       "day_structure_slots WHERE user_id = ?1");
            row.bind(1, userId);
            if (row.next())
                next = row.integer(0);
        }
        const QString id = BackendStore::newId();
        // A checkup slot uses its own new id as its checkup key; other types get none. The columns
        // not named here, among them the training binding, start as NULL.
        m_store
            .prepare("INSERT INTO day_structure_slots(user_id, id, slot_type, name, usual_time, "
                     "sort_order, meal_type, checkup_slot_key) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
            .bind(1, userId)
            .bind(2, id)
            .bind(3, slotType)
            .bind(4, name)
            .bind(5, time)
            .bind(6, next)
            .bind(7, mealType)
            .bind(8,
                  slotType == QLatin1String("checkup") ? std::optional<QString>(id) : std::nullopt)
            .run();
        return slotReply(id);
    }
    const QString slotId = requiredText(body, "slotId");
    {
        auto row =
            m_store.prepare("SELECT 1 FROM day_structure_slots WHERE user_id = ?1 AND id = ?2");
        row.bind(1, userId).bind(2, slotId);
        if (!row.next())
            throw RouteError::toolError(QStringLiteral("slot_not_found"));
    }
    // Only the actions that call this look at the weekday, so one sent with a rename is ignored.
    // None means the template itself for changeTime, while hide and show refuse it.
    const auto weekday = [&body]() -> std::optional<QString> {
        const std::optional<QString> day = optionalText(body, "weekday");
        if (day && !isWeekday(*day))
            throw RouteError::toolError(QStringLiteral("invalid_weekday"));
        return day;
    };
    if (action == QLatin1String("rename")) {
        m_store.prepare("UPDATE day_structure_slots SET name = ?3 WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, slotId)
            .bind(3, requiredText(body, "name").trimmed())
            .run();
    } else if (action == QLatin1String("changeTime")) {
        const std::optional<QString> time = checkedTime(body);
        if (const std::optional<QString> day = weekday()) {
            // On conflict only the time changes, so a weekday that was hidden stays hidden.
            // Storing no time makes that weekday fall back to the template's time in daySlots().
            m_store
                .prepare("INSERT INTO day_structure_overrides(user_id, slot_id, weekday, "
                         "usual_time, hidden) VALUES(?1, ?2, ?3, ?4, 0) "
                         "ON CONFLICT(user_id, slot_id, weekday) DO UPDATE SET usual_time = ?4")
                .bind(1, userId)
                .bind(2, slotId)
                .bind(3, *day)
                .bind(4, time)
                .run();
        } else {
            m_store
                .prepare("UPDATE day_structure_slots SET usual_time = ?3 WHERE user_id = ?1 AND "
                         "id = ?2")
                .bind(1, userId)
                .bind(2, slotId)
                .bind(3, time)
                .run();
        }
    } else if (action == QLatin1String("hide") || action == QLatin1String("show")) {
        const std::optional<QString> day = weekday();
        if (!day)
            throw RouteError::toolError(QStringLiteral("missing_weekday"));
        // The mirror of the weekday time change: only the hidden flag is updated, so a time set
        // for that weekday survives hiding and showing again. Showing a weekday without an
        // override adds a row that changes nothing in daySlots().
        m_store
            .prepare("INSERT INTO day_structure_overrides(user_id, slot_id, weekday, usual_time, "
                     "hidden) VALUES(?1, ?2, ?3, NULL, ?4) "
                     "ON CONFLICT(user_id, slot_id, weekday) DO UPDATE SET hidden = ?4")
            .bind(1, userId)
            .bind(2, slotId)
            .bind(3, *day)
            .bind(4, action == QLatin1String("hide"))
            .run();
    } else if (action == QLatin1String("reorder")) {
        const QJsonValue order = body.value(QStringLiteral("sortOrder"));
        // JSON numbers arrive as doubles, so a whole number is recognised by a cast and back: 3.0
        // passes, while 2.5 becomes 2, differs and is refused. A missing value is not a double and
        // is refused too.
        if (!order.isDouble() || order.toDouble() < 0 ||
            order.toDouble() != double(qint64(order.toDouble())))
            throw RouteError::toolError(QStringLiteral("invalid_sortOrder"));
        m_store
            .prepare("UPDATE day_structure_slots SET sort_order = ?3 WHERE user_id = ?1 AND "
                     "id = ?2")
            .bind(1, userId)
            .bind(2, slotId)
            .bind(3, qint64(order.toDouble()))
            .run();
    } else if (action == QLatin1String("changeTrainingBinding")) {
        // Both columns are written each time, so sending only one of the two fields clears the
        // other.
        m_store
            .prepare("UPDATE day_structure_slots SET training_category = ?3, "
                     "training_type_id = ?4 WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, slotId)
            .bind(3, optionalText(body, "trainingCategory"))
            .bind(4, optionalText(body, "trainingTypeId"))
            .run();
    } else {
        throw RouteError::toolError(QStringLiteral("unknown_action"));
    }
    return slotReply(slotId);
}

QJsonObject DayStructureService::removeSlot(const QString& userId, const QString& slotId) {
    auto guard = m_store.lock();
    ensureSeeded(userId);
    // The tables declare no foreign key, so the slot's overrides are deleted explicitly, in the
    // same transaction as the slot. The value kept is the slot delete's result, which tells
    // whether the slot existed; the overrides' count is not looked at.
    const int removed = m_store.transaction([&] {
        m_store.prepare("DELETE FROM day_structure_overrides WHERE user_id = ?1 AND slot_id = ?2")
            .bind(1, userId)
            .bind(2, slotId)
            .run();
        return m_store.prepare("DELETE FROM day_structure_slots WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, slotId)
            .run();
    });
    if (removed == 0)
        throw RouteError::toolError(QStringLiteral("slot_not_found"));
    return {{QStringLiteral("removed"), true}, {QStringLiteral("slotId"), slotId}};
}

// Applies the overrides to copies of the rows, so the stored templates stay as they are. A
// template at 08:00 with a SAT override of 09:30 gives 09:30 on a Saturday and 08:00 on other
// days. The list keeps the template's sort order even when an override changes a time.
QList<DayStructureService::Row> DayStructureService::daySlots(const QString& userId,
                                                              const QString& dayKey) {
    auto guard = m_store.lock();
    // A day key that is no date gives an empty weekday, which matches no override from "MON" to
    // "SUN", so the templates come back unchanged.
    const QString weekday = weekdayOf(dayKey);
    const QList<Override> allOverrides = overrides(userId);
    QList<Row> list;
    for (Row row : rows(userId)) {
        bool hidden = false;
        for (const Override& item : allOverrides) {
            if (item.slotId != row.id || item.weekday != weekday)
                continue;
            hidden = item.hidden;
            if (item.usualTime)
                row.usualTime = item.usualTime;
            // The table's primary key leaves no second override for this slot and weekday.
            break;
        }
        if (!hidden)
            list.append(row);
    }
    return list;
}

} // namespace localbackend
