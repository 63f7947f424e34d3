#include "cache/LocalCache.h"

#include "cache/CacheStoreError.h"
#include "cache/LocalFoodCache.h"
#include "net/JsonWriter.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_DECLARE_LOGGING_CATEGORY(lcLocalCache)

const QString LocalCache::lastSeenMessageIdKey = QStringLiteral("LocalCache.lastSeenMessageId");
const QString LocalCache::cardActionsKey = QStringLiteral("LocalCache.cardActions");
const QString LocalCache::foodVisibilityKey = QStringLiteral("LocalCache.foodVisibility");
const QString LocalCache::weightHistoryKey = QStringLiteral("LocalCache.weightHistory");
const QString LocalCache::manualAddFoodsKey = QStringLiteral("LocalCache.manualAddFoods");
const QString LocalCache::manualAddAliasesKey = QStringLiteral("LocalCache.manualAddAliases");
const QString LocalCache::scalesLocalKey = QStringLiteral("e57.scales.local.v1");
const QString LocalCache::weighInsOutboxKey = QStringLiteral("e57.weighins.outbox.v1");
const QString LocalCache::scaleBindingsKey = QStringLiteral("ble.scale.bindings.v1");

LocalCache::LocalCache(QString storePath, UserDefaults* defaults)
    : m_store(std::make_unique<CacheStore>(std::move(storePath)))
    , m_defaults(defaults) {}

LocalCache::~LocalCache() = default;

LocalCache& LocalCache::shared() {
    static LocalCache instance(storeURL(), &UserDefaults::standard());
    return instance;
}

QString LocalCache::bundleIdentifier() {
    const QString name = QGuiApplication::desktopFileName();
    return name.isEmpty() ? QStringLiteral("com.kolvane.app") : name;
}

QString LocalCache::storeURL() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(bundleIdentifier() + QStringLiteral("/LocalCache.store"));
}

// --- Per-user values ---------------------------------------------------------

QCborMap LocalCache::readDictionary(const QString& key, ValueKind kind) const {
    const std::optional<QCborMap> stored = m_defaults->dictionaryValue(key);
    if (!stored)
        return {};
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
    if (!map.contains(foodId))
        return std::nullopt;
    return map.value(foodId).toBool();
}

void LocalCache::setFoodVisibility(bool isPublic, const QString& foodId) {
    QCborMap map = readDictionary(foodVisibilityKey, ValueKind::boolean);
    map.insert(foodId, isPublic);
    m_defaults->setDictionary(foodVisibilityKey, map);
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
    bool wiped = true;
    const auto fail = [&](const QString& description) {
        wiped = false;
        qCCritical(lcLocalCache).noquote() << QStringLiteral("wipeAll failed: %1").arg(description);
    };

    // Each table on its own: a failure in one does not keep the others.
    const std::initializer_list<void (CacheStore::*)()> deletes = {&CacheStore::deleteAllMessages,
                                                                   &CacheStore::deleteAllThreads,
                                                                   &CacheStore::deleteAllDayStates};
    for (const auto deleteAll : deletes) {
        try {
            (m_store.get()->*deleteAll)();
        } catch (const CacheStoreError& error) {
            fail(error.description());
        }
    }

    for (const QString& key : {lastSeenMessageIdKey, cardActionsKey, foodVisibilityKey,
                               weightHistoryKey, manualAddFoodsKey, manualAddAliasesKey}) {
        if (!m_defaults->remove(key))
            fail(QStringLiteral("cannot remove %1 from the settings file").arg(key));
    }

    if (m_rememberedFoods)
        m_rememberedFoods->reset();

    for (const QString& key : {scalesLocalKey, weighInsOutboxKey}) {
        if (!m_defaults->remove(key))
            fail(QStringLiteral("cannot remove %1 from the settings file").arg(key));
    }
    if (m_scaleBindingsWipe)
        m_scaleBindingsWipe();
    else if (!m_defaults->remove(scaleBindingsKey))
        fail(QStringLiteral("cannot remove %1 from the settings file").arg(scaleBindingsKey));

    return wiped;
}
