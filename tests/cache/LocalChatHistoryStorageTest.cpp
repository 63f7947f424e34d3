/*
 * Writes chat threads and a raw value through one storage object and reads them back through a
 * second one opened over the same two files. The first set of objects lives in an inner block, so
 * it is destroyed before the second set opens the files. At the end the settings are changed
 * directly, past the storage, to check what it makes of a value of the wrong type.
 */
#include "cache/LocalChatHistoryStorage.h"

#include "cache/LocalCache.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"

#include <gtest/gtest.h>

namespace {

HistoryThread thread(const QString& id, const QString& day) {
    HistoryThread t;
    t.id = id;
    t.threadLocalDate = day;
    t.createdAt = day + QStringLiteral("T06:00:00Z");
    return t;
}

TEST(LocalChatHistoryStorageTest, ThreadsAndValuesSurviveARestart) {
    AppDataSandbox sandbox;
    const QString store = sandbox.path(QStringLiteral("data/com.kolvane.app/LocalCache.store"));
    const QString settings = sandbox.path(QStringLiteral("data/UserDefaults.cbor"));
    const QString key = QStringLiteral("ChatHistoryStore.plannedDates.v1");
    SystemClock clock;
    {
        UserDefaults defaults(settings);
        LocalCache cache(store, &defaults, clock);
        LocalChatHistoryStorage storage(&cache);
        EXPECT_TRUE(storage.threads().isEmpty());
        EXPECT_EQ(storage.defaultsData(key), std::nullopt);
        storage.replaceThreads({thread(QStringLiteral("a"), QStringLiteral("2025-03-09")),
                                thread(QStringLiteral("b"), QStringLiteral("2025-03-10"))});
        storage.setDefaultsData(key, "[\"2025-03-10\"]");
    }
    UserDefaults defaults(settings);
    LocalCache cache(store, &defaults, clock);
    LocalChatHistoryStorage storage(&cache);
    // Saved as a then b, read back as b then a: the thread of 2025-03-10 comes before that of
    // 2025-03-09.
    EXPECT_EQ(storage.threads(),
              (QList<HistoryThread>{thread(QStringLiteral("b"), QStringLiteral("2025-03-10")),
                                    thread(QStringLiteral("a"), QStringLiteral("2025-03-09"))}));
    EXPECT_EQ(storage.defaultsData(key), QByteArray("[\"2025-03-10\"]"));
    // A value of another kind is no data.
    defaults.setString(key, QStringLiteral("[]"));
    EXPECT_EQ(storage.defaultsData(key), std::nullopt);
}

} // namespace
