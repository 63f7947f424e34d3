#include "cache/CacheStore.h"

#include "cache/CacheStoreError.h"
#include "platform/FileSystemError.h"
#include "platform/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <dlfcn.h>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <type_traits>

Q_LOGGING_CATEGORY(lcLocalCache, "com.kolvane.app.LocalCache")

namespace {

// Each step takes the file from version i to i + 1; a new schema version
// appends its step here and never edits an earlier one.
const QList<QStringList>& migrations() {
    static const QList<QStringList> steps = {
        // 0 -> 1: the three record tables.
        {
            QStringLiteral("CREATE TABLE CachedDayState ("
                           " date TEXT PRIMARY KEY NOT NULL,"
                           " jsonData BLOB NOT NULL,"
                           " fetchedAt INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE CachedThread ("
                           " id TEXT PRIMARY KEY NOT NULL,"
                           " threadLocalDate TEXT NOT NULL,"
                           " createdAt TEXT NOT NULL,"
                           " jsonData BLOB,"
                           " fetchedAt INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE CachedMessage ("
                           " id TEXT PRIMARY KEY NOT NULL,"
                           " threadLocalDate TEXT NOT NULL,"
                           " role TEXT NOT NULL,"
                           " partsJSON BLOB NOT NULL,"
                           " orderIndex INTEGER NOT NULL,"
                           " fetchedAt INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX CachedMessage_day ON CachedMessage (threadLocalDate, "
                           "orderIndex)"),
        },
        // 1 -> 2: a message's parts move to the row's last column, where a
        // zero blob stays out of the row's record, so that a long message can
        // be written into its row in place. The rows are kept.
        {
            QStringLiteral("CREATE TABLE CachedMessage_2 ("
                           " id TEXT PRIMARY KEY NOT NULL,"
                           " threadLocalDate TEXT NOT NULL,"
                           " role TEXT NOT NULL,"
                           " orderIndex INTEGER NOT NULL,"
                           " fetchedAt INTEGER NOT NULL,"
                           " partsJSON BLOB NOT NULL)"),
            QStringLiteral("INSERT INTO CachedMessage_2 (id, threadLocalDate, role, orderIndex, "
                           "fetchedAt, partsJSON) SELECT id, threadLocalDate, role, orderIndex, "
                           "fetchedAt, partsJSON FROM CachedMessage"),
            QStringLiteral("DROP TABLE CachedMessage"),
            QStringLiteral("ALTER TABLE CachedMessage_2 RENAME TO CachedMessage"),
            QStringLiteral("CREATE INDEX CachedMessage_day ON CachedMessage (threadLocalDate, "
                           "orderIndex)"),
        },
    };
    static_assert(CacheStore::schemaVersion == 2, "add the migration step of the new version");
    return steps;
}

QString describe(const QSqlError& error) {
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// SQLite's own verdict that the file is not a usable database: "file is not
// a database" (SQLITE_NOTADB) or "database disk image is malformed"
// (SQLITE_CORRUPT), extended codes included. Every other failure (a lock, a
// full disk, a read-only file, an I/O error) says nothing about the file's
// contents.
bool isDamage(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    constexpr int sqliteCorrupt = 11;
    constexpr int sqliteNotADatabase = 26;
    const int primary = code & 0xff;
    return primary == sqliteCorrupt || primary == sqliteNotADatabase;
}

CacheStoreError failure(const QSqlError& error) {
    return CacheStoreError(describe(error), isDamage(error));
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw failure(query.lastError());
    return query;
}

void run(QSqlQuery& query) {
    if (!query.exec())
        throw failure(query.lastError());
}

void run(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw failure(query.lastError());
}

QVariant scalar(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw failure(query.lastError());
    if (!query.next())
        throw CacheStoreError(QStringLiteral("no result for \"%1\"").arg(sql));
    return query.value(0);
}

// A message of this many bytes or more is written into its row in place,
// and leaves SQLite's page cache holding its pages once written; the file
// holds them.
constexpr qsizetype largeMessageBytes = 64 * 1024;
constexpr int largeWriteCacheKiB = 64;

// SQLite's incremental blob calls, from the SQLite library that the driver
// plug-in brought into the process. The app does not link SQLite itself, so
// that starting it does not load SQLite before the plug-in does; and only
// that library may be handed the driver's connection.
struct BlobCalls {
    decltype(&sqlite3_blob_open) open = nullptr;
    decltype(&sqlite3_blob_write) write = nullptr;
    decltype(&sqlite3_blob_close) close = nullptr;
    decltype(&sqlite3_last_insert_rowid) lastInsertRowid = nullptr;
    decltype(&sqlite3_errstr) errorText = nullptr;
};

// None when SQLite is not loaded as its own library (a driver built with
// SQLite inside it): long messages are then bound whole like the others.
const BlobCalls* blobCalls() {
    static const std::optional<BlobCalls> calls = []() -> std::optional<BlobCalls> {
        // Only a library already loaded: never one of our own.
        void* library = ::dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            return std::nullopt;
        BlobCalls found;
        const auto resolve = [library](auto& call, const char* name) {
            call =
                reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
            return call != nullptr;
        };
        if (!resolve(found.open, "sqlite3_blob_open") ||
            !resolve(found.write, "sqlite3_blob_write") ||
            !resolve(found.close, "sqlite3_blob_close") ||
            !resolve(found.lastInsertRowid, "sqlite3_last_insert_rowid") ||
            !resolve(found.errorText, "sqlite3_errstr"))
            return std::nullopt;
        return found;
    }();
    return calls ? &*calls : nullptr;
}

// The connection's own handle, where the driver is SQLite's.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Writes the parts of `row` into the partsJSON of the row just inserted,
// which holds a zero blob of their size, a piece at a time as they encode.
void writeInsertedParts(const BlobCalls& calls, sqlite3* handle, const CachedMessage& row) {
    const qsizetype size = row.storedPartsSize();
    const auto fail = [&](int code) {
        const int primary = code & 0xff;
        throw CacheStoreError(QStringLiteral("writing a message's parts: %1")
                                  .arg(QString::fromUtf8(calls.errorText(code))),
                              primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB);
    };
    sqlite3_blob* blob = nullptr;
    // Closed on every way out; a failure then is the caller's to roll back.
    auto closeOnFailure = qScopeGuard([&] { calls.close(blob); });
    if (const int code = calls.open(handle, "main", "CachedMessage", "partsJSON",
                                    calls.lastInsertRowid(handle), 1, &blob);
        code != SQLITE_OK)
        fail(code);
    qsizetype offset = 0;
    row.writeStoredParts([&](QByteArrayView piece) {
        if (piece.size() > size - offset)
            throw CacheStoreError(QStringLiteral("a message's parts outgrew their row"));
        if (const int code = calls.write(blob, piece.data(), int(piece.size()), int(offset));
            code != SQLITE_OK)
            fail(code);
        offset += piece.size();
    });
    if (offset != size)
        throw CacheStoreError(QStringLiteral("a message's parts fell short of their row"));
    closeOnFailure.dismiss();
    if (const int code = calls.close(blob); code != SQLITE_OK)
        fail(code);
}

// The cache stamps its rows with its clock's time; a row without one is
// written at the epoch rather than at a time the store would make up.
qint64 toStored(const QDateTime& time) {
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

QDateTime fromStored(const QVariant& value) {
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
}

// Text compared naturally: runs of digits by their value, everything else
// without regard to case, then exactly, so that the order is total.
int naturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            qsizetype si = i;
            qsizetype sj = j;
            while (si + 1 < ei && a.at(si) == u'0')
                ++si;
            while (sj + 1 < ej && b.at(sj) == u'0')
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            const int digits =
                QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj));
            if (digits != 0)
                return digits;
            i = ei;
            j = ej;
            continue;
        }
        const int c = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive);
        if (c != 0)
            return c;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

} // namespace

CacheStore::CacheStore(QString filePath)
    : m_filePath(std::move(filePath))
    , m_connectionName(
          QStringLiteral("LocalCache-%1").arg(QUuid::createUuid().toString(QUuid::Id128))) {
    OpenFailure error;
    try {
        if (m_filePath.isEmpty())
            throw FileSystemError(QStringLiteral("locate"), QStringLiteral("cache store"),
                                  QStringLiteral("no app data folder"));
        makePrivateFolder(QFileInfo(m_filePath).path());
    } catch (const FileSystemError& failure) {
        m_unavailableReason = failure.description();
        qCCritical(lcLocalCache).noquote() << "cache unavailable:" << m_unavailableReason;
        return;
    }
    if (open(&error)) {
        m_available = true;
        return;
    }
    if (error.damaged) {
        // Nothing in the cache is data of record: a file that cannot be used
        // is dropped, and the app starts from an empty cache.
        qCWarning(lcLocalCache).noquote()
            << "store could not be opened (" + error.reason + "); starting with an empty cache";
        close();
        removeFiles();
        if (open(&error)) {
            m_available = true;
            return;
        }
    }
    // Any other failure (another process holds the store, the disk is full,
    // the file is read-only) passes: the app runs without the cache for this
    // launch and the files stay for the next one.
    close();
    m_unavailableReason = error.reason;
    qCCritical(lcLocalCache).noquote()
        << "cache unavailable for this launch, files kept:" << error.reason;
}

CacheStore::~CacheStore() {
    close();
}

void CacheStore::loadDriver() {
    // A connection made and removed on the calling thread, as Qt requires;
    // the plug-in stays loaded for the connections made after it.
    const QString name =
        QStringLiteral("LocalCache-driver-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    QSqlDatabase::removeDatabase(name);
}

bool CacheStore::open(OpenFailure* error) {
    // The file is created owner-only before SQLite opens it; its journal
    // files take the same rights.
    if (!QFileInfo::exists(m_filePath)) {
        QFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly)) {
            *error = {file.errorString(), false};
            return false;
        }
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_filePath);
    // A store that another process holds is given up quickly at start-up:
    // the app goes on without the cache instead of waiting on the lock.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(openBusyTimeoutMs));
    if (!m_db.open()) {
        *error = {describe(m_db.lastError()), isDamage(m_db.lastError())};
        return false;
    }
    try {
        // The first read of the header tells a damaged or foreign file.
        const int version = scalar(m_db, QStringLiteral("PRAGMA user_version")).toInt();
        if (version > schemaVersion)
            throw CacheStoreError(
                QStringLiteral("written by a newer schema (version %1)").arg(version), true);
        const QString mode =
            scalar(m_db, QStringLiteral("PRAGMA journal_mode=WAL")).toString().toLower();
        if (mode != QStringLiteral("wal"))
            throw CacheStoreError(QStringLiteral("write-ahead log refused (%1)").arg(mode));
        run(m_db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        const QString check = scalar(m_db, QStringLiteral("PRAGMA quick_check")).toString();
        if (check != QStringLiteral("ok"))
            throw CacheStoreError(QStringLiteral("damaged: %1").arg(check), true);
        if (version < schemaVersion)
            migrate(version);
        requireWritable();
        // Once open, a write waits as long as it always did.
        run(m_db, QStringLiteral("PRAGMA busy_timeout=%1").arg(busyTimeoutMs));
    } catch (const CacheStoreError& failure) {
        *error = {failure.description(), failure.damaged()};
        return false;
    }
    return true;
}

void CacheStore::requireWritable() {
    // SQLite opens a file it may not write read-only and fails each write
    // later; a write that is rolled back tells it now, changing nothing.
    if (!m_db.transaction())
        throw failure(m_db.lastError());
    try {
        run(m_db, QStringLiteral("PRAGMA user_version=%1").arg(schemaVersion));
    } catch (...) {
        m_db.rollback();
        throw;
    }
    m_db.rollback();
}

void CacheStore::migrate(int fromVersion) {
    inTransaction([&] {
        for (int version = fromVersion; version < schemaVersion; ++version) {
            for (const QString& sql : migrations().at(version))
                run(m_db, sql);
        }
        run(m_db, QStringLiteral("PRAGMA user_version=%1").arg(schemaVersion));
    });
}

void CacheStore::close() {
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void CacheStore::removeFiles() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(m_filePath + QLatin1String(suffix));
}

void CacheStore::requireAvailable() const {
    if (!m_available)
        throw CacheStoreError(QStringLiteral("cache unavailable: %1").arg(m_unavailableReason));
}

void CacheStore::inTransaction(const std::function<void()>& work) {
    if (!m_db.transaction())
        throw CacheStoreError(describe(m_db.lastError()));
    try {
        work();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    if (!m_db.commit()) {
        const QString error = describe(m_db.lastError());
        m_db.rollback();
        throw CacheStoreError(error);
    }
}

std::optional<CachedDayState> CacheStore::dayState(const QString& date) {
    requireAvailable();
    QSqlQuery query = prepared(
        m_db,
        QStringLiteral("SELECT date, jsonData, fetchedAt FROM CachedDayState WHERE date = ?"));
    query.addBindValue(date);
    run(query);
    if (!query.next())
        return std::nullopt;
    return CachedDayState{query.value(0).toString(), query.value(1).toByteArray(),
                          fromStored(query.value(2))};
}

void CacheStore::upsertDayState(const CachedDayState& row) {
    requireAvailable();
    inTransaction([&] {
        QSqlQuery query =
            prepared(m_db, QStringLiteral("INSERT OR REPLACE INTO CachedDayState "
                                          "(date, jsonData, fetchedAt) VALUES (?, ?, ?)"));
        query.addBindValue(row.date);
        query.addBindValue(row.jsonData);
        query.addBindValue(toStored(row.fetchedAt));
        run(query);
    });
}

QList<CachedThread> CacheStore::threads() {
    requireAvailable();
    QSqlQuery query = prepared(m_db, QStringLiteral("SELECT id, threadLocalDate, createdAt, "
                                                    "jsonData, fetchedAt FROM CachedThread"));
    run(query);
    QList<CachedThread> rows;
    while (query.next()) {
        const QVariant json = query.value(3);
        rows.append({query.value(0).toString(), query.value(1).toString(),
                     query.value(2).toString(),
                     json.isNull() ? std::nullopt : std::optional<QByteArray>(json.toByteArray()),
                     fromStored(query.value(4))});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const CachedThread& a, const CachedThread& b) {
        return naturalCompare(a.threadLocalDate, b.threadLocalDate) > 0;
    });
    return rows;
}

void CacheStore::replaceThreads(const QList<CachedThread>& rows) {
    requireAvailable();
    inTransaction([&] {
        run(m_db, QStringLiteral("DELETE FROM CachedThread"));
        QSqlQuery insert = prepared(
            m_db, QStringLiteral("INSERT OR REPLACE INTO CachedThread (id, threadLocalDate, "
                                 "createdAt, jsonData, fetchedAt) VALUES (?, ?, ?, ?, ?)"));
        for (const CachedThread& row : rows) {
            insert.bindValue(0, row.id);
            insert.bindValue(1, row.threadLocalDate);
            insert.bindValue(2, row.createdAt);
            insert.bindValue(3, row.jsonData ? QVariant(*row.jsonData)
                                             : QVariant(QMetaType::fromType<QByteArray>()));
            insert.bindValue(4, toStored(row.fetchedAt));
            run(insert);
        }
    });
}

QList<CachedMessage> CacheStore::messages(const QString& day) {
    requireAvailable();
    QSqlQuery query = prepared(
        m_db, QStringLiteral("SELECT id, threadLocalDate, role, partsJSON, orderIndex, fetchedAt "
                             "FROM CachedMessage WHERE threadLocalDate = ? ORDER BY orderIndex"));
    query.addBindValue(day);
    run(query);
    QList<CachedMessage> rows;
    while (query.next()) {
        rows.append({query.value(0).toString(), query.value(1).toString(),
                     query.value(2).toString(), query.value(3).toByteArray(),
                     query.value(4).toLongLong(), fromStored(query.value(5))});
    }
    return rows;
}

void CacheStore::replaceMessages(const QString& day, const QList<CachedMessage>& rows) {
    requireAvailable();
    const bool large = std::any_of(rows.cbegin(), rows.cend(), [](const CachedMessage& row) {
        return row.storedPartsSize() >= largeMessageBytes;
    });
    // SQLite keeps a transaction's pages in memory up to its cache's size
    // before it writes them out: a long answer's would all be there at once,
    // beside the answer and its row. A small cache for the write bounds that.
    // Only memory is at stake: the write goes ahead whatever these say.
    std::optional<qint64> cacheSize;
    if (large) {
        QSqlQuery size(m_db);
        if (size.exec(QStringLiteral("PRAGMA cache_size")) && size.next()) {
            cacheSize = size.value(0).toLongLong();
            size.finish();
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA cache_size=-%1").arg(largeWriteCacheKiB));
        }
    }
    const auto restore = qScopeGuard([&] {
        if (cacheSize)
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA cache_size=%1").arg(*cacheSize));
    });
    // A long message is inserted with a zero blob of its size, which SQLite
    // keeps out of the row's record as the row's last column, and its parts
    // are then written into the row in place: bound whole, the parts would
    // be in memory as bytes and again in SQLite's copy of the record.
    const BlobCalls* const calls = large ? blobCalls() : nullptr;
    sqlite3* const handle = calls ? sqliteHandle(m_db) : nullptr;
    inTransaction([&] {
        QSqlQuery remove =
            prepared(m_db, QStringLiteral("DELETE FROM CachedMessage WHERE threadLocalDate = ?"));
        remove.addBindValue(day);
        run(remove);
        // A message id is unique across days: a message that moved to this
        // day replaces its row on the other one.
        const QString columns = QStringLiteral(
            "INSERT OR REPLACE INTO CachedMessage (id, threadLocalDate, role, orderIndex, "
            "fetchedAt, partsJSON) VALUES (?, ?, ?, ?, ?, %1)");
        QSqlQuery insert = prepared(m_db, columns.arg(QStringLiteral("?")));
        std::optional<QSqlQuery> insertInPlace;
        for (const CachedMessage& row : rows) {
            const qsizetype size = row.storedPartsSize();
            const bool inPlace = handle && size >= largeMessageBytes;
            if (inPlace && size > std::numeric_limits<int>::max())
                throw CacheStoreError(QStringLiteral("a message's parts are too long to store"));
            if (inPlace && !insertInPlace)
                insertInPlace = prepared(m_db, columns.arg(QStringLiteral("zeroblob(?)")));
            QSqlQuery& query = inPlace ? *insertInPlace : insert;
            query.bindValue(0, row.id);
            query.bindValue(1, row.threadLocalDate);
            query.bindValue(2, row.role);
            query.bindValue(3, row.orderIndex);
            query.bindValue(4, toStored(row.fetchedAt));
            query.bindValue(5, inPlace ? QVariant(qint64(size)) : QVariant(row.storedParts()));
            run(query);
            if (inPlace)
                writeInsertedParts(*calls, handle, row);
        }
    });
    // The pages written stay in memory otherwise, as well as in the file.
    if (large) {
        QSqlQuery shrink(m_db);
        if (!shrink.exec(QStringLiteral("PRAGMA shrink_memory")))
            qCWarning(lcLocalCache).noquote()
                << QStringLiteral("shrink_memory failed: %1").arg(describe(shrink.lastError()));
    }
}

QStringList CacheStore::recentMessageDaysUnlocked(int limit) {
    QSqlQuery query =
        prepared(m_db, QStringLiteral("SELECT DISTINCT threadLocalDate FROM CachedMessage"));
    run(query);
    QStringList days;
    while (query.next())
        days.append(query.value(0).toString());
    sortDaysDescending(days);
    if (limit >= 0 && days.size() > limit)
        days.resize(limit);
    return days;
}

QStringList CacheStore::recentMessageDays(int limit) {
    requireAvailable();
    return recentMessageDaysUnlocked(limit);
}

QList<CachedMessage> CacheStore::messagesOfRecentDays(int limit) {
    requireAvailable();
    QList<CachedMessage> rows;
    inTransaction([&] {
        for (const QString& day : recentMessageDaysUnlocked(limit))
            rows.append(messages(day));
    });
    return rows;
}

void CacheStore::deleteAllMessages() {
    requireAvailable();
    inTransaction([&] { run(m_db, QStringLiteral("DELETE FROM CachedMessage")); });
}

void CacheStore::deleteAllThreads() {
    requireAvailable();
    inTransaction([&] { run(m_db, QStringLiteral("DELETE FROM CachedThread")); });
}

void CacheStore::deleteAllDayStates() {
    requireAvailable();
    inTransaction([&] { run(m_db, QStringLiteral("DELETE FROM CachedDayState")); });
}

void CacheStore::sortDaysDescending(QStringList& days) {
    std::stable_sort(days.begin(), days.end(),
                     [](const QString& a, const QString& b) { return naturalCompare(a, b) > 0; });
}
