#include "app/AppServices.h"
#include "app/state/AppStore.h"
#include "chat/ChatStreamingStore.h"
#include "day/DayStateStore.h"
#include "day/views/WeekView.h"
#include "shell/ShellScreens.h"
#include "support/AppDataSandbox.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

// The composition root's week screen: the shell's "WeekView" is the real week
// summary for the app's current day, and its back button clears weekViewOpen.
TEST(WeekViewScreenTest, TheRootBuildsTheWeekForTheCurrentDayAndBackClosesIt) {
    AppDataSandbox sandbox;
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    auto chat = services.makeChatStreamingStore();
    auto dayState = services.makeDayStateStore();
    AppStore& app = services.appStore();
    app.setCurrentDate(QStringLiteral("2025-03-05"));
    app.setWeekViewOpen(true);
    const ShellHostContext context{
        {{{app.currentDate()}, *dayState, {}}, services.auth()}, app, *chat, nullptr};
    std::unique_ptr<QWidget> screen(services.screens().make<WeekView>(context, nullptr));
    auto* week = qobject_cast<WeekView*>(screen.get());
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->model().anchorISO(), "2025-03-05");
    QTest::mouseClick(week->backButton(), Qt::LeftButton);
    EXPECT_FALSE(app.weekViewOpen());
}
