#pragma once

#include "cache/CacheStore.h"
#include "cache/CachedFood.h"
#include "chat/HistoryThread.h"
#include "chat/UIMessage.h"
#include "chat/tools/CardActionRecord.h"
#include "day/DayState.h"

#include <QCborMap>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class LocalFoodCache;
class UserDefaults;

// What the app last saw of the backend, kept on the device so that the day
// and the chat show the last known state at once and revalidate behind it:
// day states, chat threads and messages in the cache store, a few per-user
// values in the user defaults, and the wipe that sign-out runs. Nothing here
// is data of record.
//
// No operation reports an error to its caller: reads that fail give nothing,
// writes log their failure. The one exception is wipeAll, which tells
// sign-out whether the previous account's data is really gone.
//
// Lives on the GUI thread.
class LocalCache {
public:
    // Tests open a cache over a store file and a settings file of their own.
    // Rows are stamped with `clock`'s time.
    LocalCache(QString storePath, UserDefaults* defaults, const Clock& clock);
    ~LocalCache();
    LocalCache(const LocalCache&) = delete;
    LocalCache& operator=(const LocalCache&) = delete;

    // "<app data>/<identifier>/LocalCache.store"; empty when the platform
    // gives no data folder (the cache is then unavailable).
    static QString storeURL();
    // The desktop file name the app runs under, "com.kolvane.app" when none
    // is set.
    static QString bundleIdentifier();

    // The store, opened on first use.
    CacheStore& store() { return openStore(); }
    UserDefaults& defaults() { return *m_defaults; }
    bool isAvailable() const { return openStore().isAvailable(); }

    // --- Cached records ----------------------------------------------------

    // The cached state of the day; none when there is none or it does not
    // read.
    std::optional<DayState> dayState(const QString& dayKey);
    // Stores the state as the day's row, replacing an earlier one.
    void upsertDayState(const DayState& state, const QString& dayKey);

    // Every cached thread, newest day first. A row whose JSON does not read
    // comes back with only its id, day and creation time.
    QList<HistoryThread> threads();
    // Replaces every cached thread by `threads`, in one transaction.
    void replaceThreads(const QList<HistoryThread>& threads);

    // The day's messages in their stored order; rows that do not read are
    // left out.
    QList<UIMessage> messages(const QString& dayKey);
    // Replaces the day's messages by `messages`, in that order, in one
    // transaction: the day holds either all of them or what it held before.
    void replaceMessages(const QList<UIMessage>& messages, const QString& dayKey);
    // Up to `limit` day keys that have cached messages, newest first.
    QStringList recentMessageDays(int limit);
    // The keys of the images that the messages of the seven newest message
    // days still show: "r2://" references and the files of the image folder
    // `imageDirectory` that sent images point to. None when the messages
    // could not be read, so that nothing is evicted on a guess.
    std::optional<QSet<QString>> retainedImageKeys(const QString& imageDirectory);

    // --- Per-user values -------------------------------------------------

    std::optional<QString> lastSeenMessageId(const QString& dayKey) const;
    // An id becomes the day's entry; none removes it.
    void setLastSeenMessageId(const std::optional<QString>& messageId, const QString& dayKey);

    // The stored records that decode, by tool call id.
    QMap<QString, CardActionRecord> loadCardActions() const;
    // A record becomes the call's entry; none, or one that does not encode,
    // removes it.
    void setCardAction(const std::optional<CardActionRecord>& record, const QString& toolCallId);

    std::optional<bool> foodVisibility(const QString& foodId) const;
    void setFoodVisibility(bool isPublic, const QString& foodId);

    // The last weight history; none when there is none or it does not read.
    std::optional<QList<DayState::WeightSample>> loadWeightHistory() const;
    // An encoding failure keeps the previous value.
    void saveWeightHistory(const QList<DayState::WeightSample>& samples);

    // --- Remembered foods' lists ----------------------------------------

    // The stored list; missing or any failure to decode gives an empty list.
    QList<CachedFood> loadManualAddFoods() const;
    // The stored alias map when every key and value is text; else empty.
    QMap<QString, QString> loadManualAddAliases() const;
    // Stores the whole list as JSON; an encoding failure stores nothing.
    void saveManualAddFoods(const QList<CachedFood>& foods);

    // --- Sign-out --------------------------------------------------------

    // Empties the store (messages, threads, day states), removes the cache's
    // per-user values and the remembered foods' lists, forgets the remembered
    // foods held in memory, and removes the scales' local keys and bindings.
    // Every step runs even when an earlier one fails; each failure is logged
    // "wipeAll failed: ...". Gives true only when every step succeeded.
    bool wipeAll();

    // The remembered foods that the wipe resets; LocalFoodCache registers
    // itself with the cache it is built over.
    void setRememberedFoods(LocalFoodCache* foods) { m_rememberedFoods = foods; }
    // How the wipe removes the scale bindings. Until the scales' store
    // installs its own, the wipe removes their settings key itself.
    void setScaleBindingsWipe(std::function<void()> wipe) { m_scaleBindingsWipe = std::move(wipe); }
    // The weight history held in memory, emptied by the wipe so that the next
    // account neither sees nor re-saves it.
    void setWeightHistoryWipe(std::function<void()> wipe) { m_weightHistoryWipe = std::move(wipe); }

    // The user-defaults keys of the cache.
    static const QString lastSeenMessageIdKey;
    static const QString cardActionsKey;
    static const QString foodVisibilityKey;
    static const QString weightHistoryKey;
    static const QString manualAddFoodsKey;
    static const QString manualAddAliasesKey;
    // Kept by the Bluetooth scales; removed by the wipe.
    static const QString scalesLocalKey;
    static const QString weighInsOutboxKey;
    static const QString scaleBindingsKey;

private:
    enum class ValueKind {
        text,
        bytes,
        boolean
    };
    // The dictionary under `key` when it is one and every value is of `kind`;
    // otherwise an empty one (one wrong value discards it whole).
    QCborMap readDictionary(const QString& key, ValueKind kind) const;

    // The store's file is opened when a record is first read or written
    // (at start-up, when the first screen reads the day), not when the
    // cache is made with the other services: by then the database driver
    // has loaded on the side.
    CacheStore& openStore() const;

    QString m_storePath;
    mutable std::unique_ptr<CacheStore> m_store;
    UserDefaults* m_defaults;
    const Clock* m_clock;
    LocalFoodCache* m_rememberedFoods = nullptr;
    std::function<void()> m_scaleBindingsWipe;
    std::function<void()> m_weightHistoryWipe;
};
