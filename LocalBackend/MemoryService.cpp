/*
 * Stores what is remembered about each account as rows of the memories table and answers with JSON
 * built from them. Listing and confirming both pass through seed() first, which fills an account
 * once, so the starter rows come before anything confirmed later. Forgetting only flags a row as
 * revoked, and list() leaves flagged rows out. The constructor and the public methods hold the
 * store's lock around their statements; seed() takes none itself and relies on its caller holding
 * it.
 */
#include "MemoryService.h"

#include "BackendStore.h"
#include "RouteError.h"

#include <QJsonArray>

namespace localbackend {

namespace {

// Converting to UTC first gives the stored stamps one common zone: 14:00 at +02:00 becomes
// 12:00:00.000Z.
QString iso(const QDateTime& instant) {
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

MemoryService::MemoryService(BackendStore& store)
    : m_store(store) {
    auto guard = m_store.lock();
    m_store.exec("CREATE TABLE IF NOT EXISTS memories(id TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
                 " kind TEXT NOT NULL, value TEXT NOT NULL, source TEXT, confidence TEXT,"
                 " created_at TEXT NOT NULL, last_confirmed_at TEXT, revoked INTEGER NOT NULL"
                 " DEFAULT 0, position INTEGER NOT NULL)");
    // The mark lives in a table of its own, so whether an account was seeded does not depend on
    // which memories it still shows.
    m_store.exec("CREATE TABLE IF NOT EXISTS memory_seeded(user_id TEXT PRIMARY KEY)");
}

void MemoryService::seed(const QString& userId) {
    auto seeded = m_store.prepare("SELECT 1 FROM memory_seeded WHERE user_id = ?1");
    seeded.bind(1, userId);
    if (seeded.next())
        return;
    m_store.prepare("INSERT INTO memory_seeded(user_id) VALUES (?1)").bind(1, userId).run();
    const QDateTime now = m_store.now();
    // A starter row before it is written; only the day offset differs in kind from what the table
    // stores.
    struct Seed {
        const char* kind;
        const char* value;
        int confirmedDaysAgo; // negative: never confirmed
    };
    const Seed seeds[] = {
        {"fact", "Trains in the evening three times a week", 2},
        {"interpretation", "Prefers quick breakfasts on weekdays", 9},
        {"food preference", "Likes Greek yogurt with berries", 30},
        {"food preference", "Avoids very spicy food", -1},
    };
    int position = 0;
    for (const Seed& seed : seeds) {
        // Creation is set 40 days back, before the earliest confirmation at 30 days. An offset of
        // 2 gives a stamp two days ago, while -1 binds an empty optional in place of a date.
        // Positions run from 0 to 3.
        m_store
            .prepare("INSERT INTO memories(id, user_id, kind, value, source, confidence,"
                     " created_at, last_confirmed_at, position) VALUES (?1, ?2, ?3, ?4, 'chat',"
                     " 'medium', ?5, ?6, ?7)")
            .bind(1, QStringLiteral("mem-") + BackendStore::newId())
            .bind(2, userId)
            .bind(3, QString::fromUtf8(seed.kind))
            .bind(4, QString::fromUtf8(seed.value))
            .bind(5, iso(now.addDays(-40)))
            .bind(6, seed.confirmedDaysAgo < 0
                         ? std::optional<QString>()
                         : std::optional<QString>(iso(now.addDays(-seed.confirmedDaysAgo))))
            .bind(7, position++)
            .run();
    }
}

QJsonObject MemoryService::list(const QString& userId) {
    auto guard = m_store.lock();
    seed(userId);
    // The starter rows share one created_at, so position is what keeps the order fixed.
    auto rows = m_store.prepare(
        "SELECT id, kind, value, source, confidence, created_at, last_confirmed_at FROM memories"
        " WHERE user_id = ?1 AND revoked = 0 ORDER BY position");
    rows.bind(1, userId);
    QJsonArray memories;
    while (rows.next()) {
        QJsonObject memory{{QStringLiteral("id"), rows.text(0)},
                           {QStringLiteral("kind"), rows.text(1)},
                           {QStringLiteral("value"), rows.text(2)},
                           {QStringLiteral("createdAt"), rows.text(5)}};
        // Columns without a value are left out of the object, so a reader has to test for the key.
        if (const auto source = rows.optionalText(3))
            memory.insert(QStringLiteral("source"), *source);
        if (const auto confidence = rows.optionalText(4))
            memory.insert(QStringLiteral("confidence"), *confidence);
        if (const auto confirmed = rows.optionalText(6))
            memory.insert(QStringLiteral("lastConfirmedAt"), *confirmed);
        memories.append(memory);
    }
    // The total counts the entries returned here, so revoked memories are not in it.
    return {{QStringLiteral("memories"), memories},
            {QStringLiteral("total"), int(memories.size())}};
}

QJsonObject MemoryService::forget(const QString& userId, const QString& id) {
    auto guard = m_store.lock();
    // The condition on revoked makes a second forget change 0 rows, just like an unknown id or one
    // of another account, and all three get the same refusal. The row itself stays in the table.
    const int changed =
        m_store
            .prepare("UPDATE memories SET revoked = 1 WHERE id = ?1 AND user_id = ?2"
                     " AND revoked = 0")
            .bind(1, id)
            .bind(2, userId)
            .run();
    if (changed == 0)
        throw RouteError::toolError(QStringLiteral("memory_not_found"));
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("revoked"), true},
            {QStringLiteral("id"), id}};
}

QJsonObject MemoryService::confirm(const QString& userId, const QJsonObject& body) {
    const QString kind = body.value(QStringLiteral("kind")).toString();
    const QString value = body.value(QStringLiteral("value")).toString();
    // Trimming serves the test only: a value of three spaces is refused, but " tea " is stored
    // with its spaces.
    if (value.trimmed().isEmpty())
        throw RouteError::toolError(QStringLiteral("missing_value"));
    auto guard = m_store.lock();
    // Seeding has to come before the position is read. Otherwise a new account's first memory
    // would take position 0, and the later seeding would use 0 again.
    seed(userId);
    // COALESCE turns the maximum over no rows into -1, so numbering would start at 0. After the
    // four starter rows the maximum is 3 and the new memory gets 4. Revoked rows count too, so
    // their positions are not reused.
    auto last = m_store.prepare("SELECT COALESCE(MAX(position), -1) FROM memories"
                                " WHERE user_id = ?1");
    last.bind(1, userId);
    const qint64 position = last.next() ? last.integer(0) + 1 : 0;
    const QString id = QStringLiteral("mem-") + BackendStore::newId();
    const QString now = iso(m_store.now());
    // These two are optional: a missing, null or non-string value is stored as absent, not
    // refused.
    const QJsonValue source = body.value(QStringLiteral("source"));
    const QJsonValue confidence = body.value(QStringLiteral("confidence"));
    // Parameter 7 fills both created_at and last_confirmed_at, so the memory counts as confirmed
    // from the moment it is made. A kind that is missing, empty or not a string becomes "fact".
    m_store
        .prepare("INSERT INTO memories(id, user_id, kind, value, source, confidence, created_at,"
                 " last_confirmed_at, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8)")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, kind.isEmpty() ? QStringLiteral("fact") : kind)
        .bind(4, value)
        .bind(5, source.isString() ? std::optional<QString>(source.toString()) : std::nullopt)
        .bind(6,
              confidence.isString() ? std::optional<QString>(confidence.toString()) : std::nullopt)
        .bind(7, now)
        .bind(8, position)
        .run();
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("memoryId"), id},
            {QStringLiteral("persisted"), true}};
}

} // namespace localbackend
