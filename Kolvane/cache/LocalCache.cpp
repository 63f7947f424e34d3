/*
 * Keeps two kinds of storage behind one object: database rows for days, threads and messages,
 * reached through openStore, and values in the user defaults. Store exceptions and JSON failures
 * are caught here, so a failed read becomes an empty or absent result, and a failed write leaves a
 * log line or is skipped. Setters for the small maps read the current map through readDictionary,
 * change one entry and store the whole map again. wipeAll goes through both kinds of storage and
 * also resets the copies in memory that other objects have registered.
 */
#include "cache/LocalCache.h"

#include "cache/CacheStoreError.h"
#include "cache/ImageCache.h"
#include "cache/LocalFoodCache.h"
#include "net/JsonWriter.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_DECLARE_LOGGING_CATEGORY(lcLocalCache)

const QString LocalCache::lastSeenMessageIdKey = QStringLiteral("LocalCache.lastSeenMessageId");
// These strings are the names the values already have in the settings, so changing one makes the
// values stored under the old name unreachable for the loaders and for wipeAll.
const QString LocalCache::cardActionsKey = QStringLiteral("LocalCache.cardActions");
const QString LocalCache::foodVisibilityKey = QStringLiteral("LocalCache.foodVisibility");
const QString LocalCache::weightHistoryKey = QStringLiteral("LocalCache.weightHistory");
const QString LocalCache::manualAddFoodsKey = QStringLiteral("LocalCache.manualAddFoods");
const QString LocalCache::manualAddAliasesKey = QStringLiteral("LocalCache.manualAddAliases");
const QString LocalCache::scalesLocalKey = QStringLiteral("e57.scales.local.v1");
const QString LocalCache::weighInsOutboxKey = QStringLiteral("e57.weighins.outbox.v1");
const QString LocalCache::scaleBindingsKey = QStringLiteral("ble.scale.bindings.v1");

// Opens no file. The defaults and the clock are kept as plain pointers and are not owned, so both
// must outlive the cache.
LocalCache::LocalCache(QString storePath, UserDefaults* defaults, const Clock& clock)
    : m_storePath(std::move(storePath))
    , m_defaults(defaults)
    , m_clock(&clock) {}

LocalCache::~LocalCache() = default;

// Creates the store on the first call and reuses it afterwards; m_store is mutable so that const
// callers such as isAvailable can cause the opening. No lock guards the check. The record methods
// call this inside their try blocks, so a CacheStoreError thrown on opening is handled like one
// from the query.
CacheStore& LocalCache::openStore() const {
    if (!m_store)
        m_store = std::make_unique<CacheStore>(m_storePath);
    return *m_store;
}

QString LocalCache::bundleIdentifier() {
    const QString name = QGuiApplication::desktopFileName();
    return name.isEmpty() ? QStringLiteral("com.kolvane.app") : name;
}

QString LocalCache::storeURL() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty folder must be caught here, because QDir takes an empty path as the current
    // directory and the result would be a relative path. With the folder "/data/app" and no
    // desktop file name, the path is "/data/app/com.kolvane.app/LocalCache.store".
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(bundleIdentifier() + QStringLiteral("/LocalCache.store"));
}

// --- Cached records ----------------------------------------------------------

std::optional<DayState> LocalCache::dayState(const QString& dayKey) {
    // A missing row, a failed query and JSON that does not decode give the same nullopt, so the
    // caller cannot tell them apart.
    try {
        const std::optional<CachedDayState> row = openStore().dayState(dayKey);
        if (!row)
            return std::nullopt;
        return JsonReader::parse(row->jsonData).read<DayState>();
    } catch (const CacheStoreError&) {
        return std::nullopt;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

void LocalCache::upsertDayState(const DayState& state, const QString& dayKey) {
    try {
        // The JSON is made as an argument, before the store's upsert is entered, so a state that
        // cannot be encoded leaves the day's earlier row as it was.
        openStore().upsertDayState({dayKey, JsonWriter::encode(state.toJson()), m_clock->now()});
    } catch (const EncodingError& error) {
        qCCritical(lcLocalCache).noquote()
            << QStringLiteral("upsertDayState failed: %1").arg(error.description());
    } catch (const CacheStoreError& error) {
        qCCritical(lcLocalCache).noquote()
            << QStringLiteral("upsertDayState failed: %1").arg(error.description());
    }
}

QList<HistoryThread> LocalCache::threads() {
    QList<CachedThread> rows;
    try {
        rows = openStore().threads();
    } catch (const CacheStoreError&) {
        return {};
    }
    QList<HistoryThread> result;
    result.reserve(rows.size());
    for (const CachedThread& row : std::as_const(rows)) {
        // Success leaves through the continue; a row without JSON, or one whose JSON fails to
        // decode, falls through to the reduced thread below. The result thus has one entry for
        // each row, in the same order.
        if (row.jsonData) {
            try {
                result.append(JsonReader::parse(*row.jsonData).read<HistoryThread>());
                continue;
            } catch (const DecodingError&) {
            }
        }
        HistoryThread thread;
        thread.id = row.id;
        thread.threadLocalDate = row.threadLocalDate;
        thread.createdAt = row.createdAt;
        result.append(std::move(thread));
    }
    return result;
}

void LocalCache::replaceThreads(const QList<HistoryThread>& threads) {
    QList<CachedThread> rows;
    rows.reserve(threads.size());
    // The time is taken once, so that all rows of one replacement carry the same stamp.
    const QDateTime now = m_clock->now();
    for (const HistoryThread& thread : threads) {
        // A thread that cannot be written keeps its row without the JSON.
        rows.append({thread.id, thread.threadLocalDate, thread.createdAt,
                     JsonWriter::tryEncode(thread.toJson()), now});
    }
    try {
        openStore().replaceThreads(rows);
    } catch (const CacheStoreError& error) {
        qCCritical(lcLocalCache).noquote()
            << QStringLiteral("replaceThreads failed: %1").arg(error.description());
    }
}

QList<UIMessage> LocalCache::messages(const QString& dayKey) {
    QList<CachedMessage> rows;
    try {
        rows = openStore().messages(dayKey);
    } catch (const CacheStoreError& error) {
        qCCritical(lcLocalCache).noquote()
            << QStringLiteral("messages fetch failed: %1").arg(error.description());
        return {};
    }
    QList<UIMessage> result;
    result.reserve(rows.size());
    for (const CachedMessage& row : std::as_const(rows)) {
        // The list closes up over rows that are left out: if the second of three rows does not
        // read, the third message comes back at index 1.
        if (std::optional<UIMessage> message = CachedMessage::toMessage(row))
            result.append(std::move(*message));
    }
    return result;
}

void LocalCache::replaceMessages(const QList<UIMessage>& messages, const QString& dayKey) {
    // Every row is made before the store is touched, and the store replaces
    // the day in one transaction: a failure leaves the day as it was.
    try {
        QList<CachedMessage> rows;
        rows.reserve(messages.size());
        const QDateTime now = m_clock->now();
        // The list index goes into the row, so the third message gets 2. An EncodingError from one
        // message leaves the loop at once, and then none of the list is stored.
        for (qsizetype i = 0; i < messages.size(); ++i)
            rows.append(CachedMessage::fromMessage(messages.at(i), dayKey, i, now));
        openStore().replaceMessages(dayKey, rows);
    } catch (const EncodingError& error) {
        qCCritical(lcLocalCache).noquote()
            << QStringLiteral("replaceMessages failed: %1").arg(error.description());
    } catch (const CacheStoreError& error) {
        qCCritical(lcLocalCache).noquote()
            << QStringLiteral("replaceMessages failed: %1").arg(error.description());
    }
}

QStringList LocalCache::recentMessageDays(int limit) {
    try {
        return openStore().recentMessageDays(limit);
    } catch (const CacheStoreError&) {
        return {};
    }
}

std::optional<QSet<QString>> LocalCache::retainedImageKeys(const QString& imageDirectory) {
    QList<CachedMessage> rows;
    try {
        rows = openStore().messagesOfRecentDays(7);
    } catch (const CacheStoreError& error) {
        qCWarning(lcLocalCache).noquote()
            << QStringLiteral("retained image keys unknown: %1").arg(error.description());
        return std::nullopt;
    }
    // The folder is compared as text further down, so both sides go through cleanPath:
    // "/data//images/" becomes "/data/images". Symbolic links are not resolved.
    const QString folder = QDir::cleanPath(imageDirectory);
    QSet<QString> keys;
    for (const CachedMessage& row : std::as_const(rows)) {
        QList<UIMessage::Part> parts;
        try {
            parts = UIMessage::partsFromJson(row.partsJSON);
        } catch (const DecodingError&) {
            continue;
        }
        for (const UIMessage::Part& part : std::as_const(parts)) {
            const UIMessage::FilePart* file = part.asFile();
            if (!file)
                continue;
            // References are handled before the text is read as a file URL. The key is computed by
            // the same function that names downloaded images, so it can be matched with a file
            // name in the folder.
            if (file->url.startsWith(QLatin1String("r2://"))) {
                keys.insert(ImageCache::keyForReference(file->url));
                continue;
            }
            // An image the user sent shows from its file in the image folder
            // until the server's history replaces it.
            const QUrl url(file->url);
            if (!url.isLocalFile() || folder.isEmpty())
                continue;
            // With the folder "/data/images", "/data/images/ab12.jpg" gives the key "ab12", while
            // "/data/images/old/ab12.jpg" has another parent and gives none. completeBaseName cuts
            // only the last extension, so "a.b.jpg" gives "a.b", the same rule that evictAllExcept
            // uses for its keys.
            const QFileInfo local(QDir::cleanPath(url.toLocalFile()));
            if (local.path() == folder && local.suffix() == QLatin1String("jpg"))
                keys.insert(local.completeBaseName());
        }
    }
    return keys;
}

// --- Per-user values ---------------------------------------------------------

QCborMap LocalCache::readDictionary(const QString& key, ValueKind kind) const {
    const std::optional<QCborMap> stored = m_defaults->dictionaryValue(key);
    if (!stored)
        return {};
    // The first misfit ends the check: asked for text, {"a": "x", "b": 5} comes back empty,
    // without "x" too. The setters build on this result, so after such a read they store a map
    // with just their own change.
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        const QCborValue value = it.value();
        const bool fits = kind == ValueKind::text    ? value.isString()
                          : kind == ValueKind::bytes ? value.isByteArray()
                                                     : value.isBool();
        if (!it.key().isString() || !fits)
            return {};
    }
    return *stored;
}

std::optional<QString> LocalCache::lastSeenMessageId(const QString& dayKey) const {
    const QCborMap map = readDictionary(lastSeenMessageIdKey, ValueKind::text);
    // The test keeps a missing entry apart from a stored empty text, since toString gives an empty
    // string for an undefined value.
    if (!map.contains(dayKey))
        return std::nullopt;
    return map.value(dayKey).toString();
}

void LocalCache::setLastSeenMessageId(const std::optional<QString>& messageId,
                                      const QString& dayKey) {
    QCborMap map = readDictionary(lastSeenMessageIdKey, ValueKind::text);
    if (messageId)
        map.insert(dayKey, *messageId);
    else
        map.remove(dayKey);
    m_defaults->setDictionary(lastSeenMessageIdKey, map);
}

QMap<QString, CardActionRecord> LocalCache::loadCardActions() const {
    const QCborMap map = readDictionary(cardActionsKey, ValueKind::bytes);
    QMap<QString, CardActionRecord> records;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        try {
            records.insert(it.key().toString(),
                           JsonReader::parse(it.value().toByteArray()).read<CardActionRecord>());
        } catch (const DecodingError&) {
            // An entry that does not read is left out; the others stay.
        }
    }
    return records;
}

void LocalCache::setCardAction(const std::optional<CardActionRecord>& record,
                               const QString& toolCallId) {
    QCborMap map = readDictionary(cardActionsKey, ValueKind::bytes);
    // This stays unset both when no record is given and when encoding fails, so one test below
    // sends both cases to the removal. An older record therefore does not remain in place of a
    // newer one that could not be encoded.
    std::optional<QByteArray> bytes;
    if (record) {
        try {
            bytes = JsonWriter::encode(record->toJson());
        } catch (const EncodingError&) {
        }
    }
    if (bytes)
        map.insert(toolCallId, *bytes);
    else
        map.remove(toolCallId);
    m_defaults->setDictionary(cardActionsKey, map);
}

std::optional<bool> LocalCache::foodVisibility(const QString& foodId) const {
    const QCborMap map = readDictionary(foodVisibilityKey, ValueKind::boolean);
    // There are three answers: shown, hidden, or nothing stored. Without this test a missing entry
    // would read as false, because toBool falls back to it.
    if (!map.contains(foodId))
        return std::nullopt;
    return map.value(foodId).toBool();
}

void LocalCache::setFoodVisibility(bool isPublic, const QString& foodId) {
    QCborMap map = readDictionary(foodVisibilityKey, ValueKind::boolean);
    map.insert(foodId, isPublic);
    m_defaults->setDictionary(foodVisibilityKey, map);
}

std::optional<QList<DayState::WeightSample>> LocalCache::loadWeightHistory() const {
    const std::optional<QByteArray> data = m_defaults->dataValue(weightHistoryKey);
    if (!data)
        return std::nullopt;
    try {
        return JsonReader::parse(*data).read<QList<DayState::WeightSample>>();
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

void LocalCache::saveWeightHistory(const QList<DayState::WeightSample>& samples) {
    QJsonArray array;
    for (const DayState::WeightSample& sample : samples)
        array.append(sample.toJson());
    // An empty list is stored as well, as an empty array, so that a later load gives an empty list
    // and not nullopt.
    if (const std::optional<QByteArray> data = JsonWriter::tryEncode(array))
        m_defaults->setData(weightHistoryKey, *data);
}

// --- Remembered foods' lists -------------------------------------------------

QList<CachedFood> LocalCache::loadManualAddFoods() const {
    const std::optional<QByteArray> data = m_defaults->dataValue(manualAddFoodsKey);
    if (!data)
        return {};
    try {
        return JsonReader::parse(*data).read<QList<CachedFood>>();
    } catch (const DecodingError&) {
        return {};
    }
}

QMap<QString, QString> LocalCache::loadManualAddAliases() const {
    // readDictionary has already checked that keys and values are text, so the conversions below
    // need no checks of their own.
    const QCborMap map = readDictionary(manualAddAliasesKey, ValueKind::text);
    QMap<QString, QString> aliases;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        aliases.insert(it.key().toString(), it.value().toString());
    return aliases;
}

void LocalCache::saveManualAddFoods(const QList<CachedFood>& foods) {
    QJsonArray array;
    for (const CachedFood& food : foods)
        array.append(food.toJson());
    if (const std::optional<QByteArray> data = JsonWriter::tryEncode(array))
        m_defaults->setData(manualAddFoodsKey, *data);
}

// --- Sign-out ----------------------------------------------------------------

bool LocalCache::wipeAll() {
    // This only ever goes from true to false, so a later step that succeeds cannot hide an earlier
    // failure.
    bool wiped = true;
    const auto fail = [&](const QString& description) {
        wiped = false;
        qCCritical(lcLocalCache).noquote() << QStringLiteral("wipeAll failed: %1").arg(description);
    };

    // Each table on its own: a failure in one does not keep the others.
    const std::initializer_list<void (CacheStore::*)()> deletes = {&CacheStore::deleteAllMessages,
                                                                   &CacheStore::deleteAllThreads,
                                                                   &CacheStore::deleteAllDayStates};
    // The store is asked for inside each try, so an error on opening is logged once per table and
    // the steps on the settings still follow.
    for (const auto deleteAll : deletes) {
        try {
            (openStore().*deleteAll)();
        } catch (const CacheStoreError& error) {
            fail(error.description());
        }
    }

    // The keys are listed by hand: a new per-user value must be added here, or it stays after
    // sign-out.
    for (const QString& key : {lastSeenMessageIdKey, cardActionsKey, foodVisibilityKey,
                               weightHistoryKey, manualAddFoodsKey, manualAddAliasesKey}) {
        if (!m_defaults->remove(key))
            fail(QStringLiteral("cannot remove %1 from the settings file").arg(key));
    }

    // Both registrations are optional, and calling an empty std::function would throw. The foods
    // object is not owned, so it must still be alive here. Neither call returns a result, so they
    // cannot change what wipeAll reports.
    if (m_rememberedFoods)
        m_rememberedFoods->reset();
    if (m_weightHistoryWipe)
        m_weightHistoryWipe();

    for (const QString& key : {scalesLocalKey, weighInsOutboxKey}) {
        if (!m_defaults->remove(key))
            fail(QStringLiteral("cannot remove %1 from the settings file").arg(key));
    }
    // An installed function takes over the removal entirely: the settings key is then not touched
    // here, and the function has no way to report a failure.
    if (m_scaleBindingsWipe)
        m_scaleBindingsWipe();
    else if (!m_defaults->remove(scaleBindingsKey))
        fail(QStringLiteral("cannot remove %1 from the settings file").arg(scaleBindingsKey));

    return wiped;
}
