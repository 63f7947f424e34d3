#include "app/views/KolvaneWindow.h"

#include "app/AppServices.h"
#include "app/ContentModel.h"
#include "app/UpdateChecker.h"
#include "app/views/ContentView.h"
#include "auth/views/SignInView.h"
#include "day/DayStateStore.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

struct CountingChecker final : UpdateChecker {
    int starts = 0;
    int checks = 0;
    void start() override { ++starts; }
    void checkForUpdates() override { ++checks; }
};

TEST(KolvaneWindowTest, CheckForUpdatesFollowsAboutAndReachesTheInstalledLoader) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    AppServices services(backend.baseUrl());
    KolvaneWindow window(services);

    const QList<QAction*> actions = window.menuBar()->actions().first()->menu()->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions[0], window.aboutAction());
    EXPECT_EQ(actions[1]->text(), QString::fromUtf8("Check for Updates\u2026"));

    // Before a loader is installed the command only logs.
    LogCapture logs;
    window.checkForUpdatesAction()->trigger();
    EXPECT_EQ(logs.texts(QStringLiteral("com.kolvane.app.MacUpdater")),
              QStringList{QString::fromUtf8("checkForUpdates ignored \u2014 updater not started")});

    auto checker = std::make_unique<CountingChecker>();
    CountingChecker* counting = checker.get();
    services.setUpdateChecker(std::move(checker));
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    EXPECT_EQ(counting->starts, 1); // start-up task
    window.checkForUpdatesAction()->trigger();
    EXPECT_EQ(counting->checks, 1);

    // With no stored session the window settles on the sign-in screen.
    ASSERT_TRUE(waitUntil(
        [&] { return window.contentModel().content() == ContentModel::Content::onboarding; }));
    EXPECT_NE(qobject_cast<SignInView*>(window.contentView()->currentContent()), nullptr);
}

TEST(KolvaneWindowTest, EveryShellGetsItsOwnDayStore) {
    AppDataSandbox sandbox;
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    const auto first = services.makeDayStateStore();
    const auto second = services.makeDayStateStore();
    EXPECT_NE(first.get(), second.get());
}

} // namespace
