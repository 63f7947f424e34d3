#include "app/AppServices.h"

#include "auth/AuthCoordinator.h"
#include "cache/ImageCache.h"
#include "cache/LocalCache.h"
#include "chat/ChatStreamingStore.h"
#include "day/DayStateStore.h"
#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "platform/AnalyticsService.h"
#include "reminders/ReminderScheduler.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "ui/Appearance.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(AppServicesTest, BuildsEveryServiceInTheAppsPrivateFolderOnTheGivenOrigin) {
    AppDataSandbox sandbox;
    const QUrl origin(QStringLiteral("http://127.0.0.1:9"));
    {
        AppServices services(origin);
        EXPECT_EQ(services.api().baseURL(), origin);
        EXPECT_EQ(services.api().keychain(), &services.keychain());
        EXPECT_EQ(services.api().network(), &services.network());
        const QString root = QDir(sandbox.root()).canonicalPath();
        for (const QString& path : {services.keychain().sessionFileURL().toLocalFile(),
                                    LocalCache::storeURL(), services.images().directory()}) {
            EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).canonicalPath().startsWith(root))
                << path.toStdString();
        }
        EXPECT_TRUE(services.localCache().isAvailable());
        // The process-wide analytics and appearance are the root's while it lives.
        EXPECT_EQ(&AnalyticsService::current(), &services.analytics());
        EXPECT_EQ(&Appearance::current(), &services.appearance());
        EXPECT_NE(services.makeChatStreamingStore(), nullptr);
    }
    EXPECT_NE(&Appearance::current(), nullptr);
}

TEST(AppServicesTest, SigningOutForgetsTheDayTheRemindersSaw) {
    AppDataSandbox sandbox;
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    DayState state;
    state.date = QStringLiteral("2025-03-10");
    services.reminderScheduler().setLastSeenDayState(state);
    await(services.auth().signOut());
    EXPECT_FALSE(services.reminderScheduler().lastSeenDayState().has_value());
}

} // namespace
