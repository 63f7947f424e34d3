#include "app/AccountSheetModel.h"
#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "cache/LocalCache.h"
#include "day/ChatHeaderModel.h"
#include "day/DayScreenWorld.h"
#include "day/DayTypeChipModel.h"
#include "day/views/ChatHeader.h"
#include "health/WeightHistoryStore.h"
#include "health/WeightMiniTrendModel.h"
#include "health/views/WeightMiniTrendCard.h"
#include "health/views/WeightTrendChart.h"
#include "support/QtPrinters.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLocale>

#include <gtest/gtest.h>

// Screens that name "today" take it from the app's clock, never the
// machine's: moving the clock across midnight moves their day with it, on a
// date far from the day the tests run.
TEST(TodayFollowsTheClockTest, ScreensTurnTheDayWithTheClockAtMidnight) {
    const QString viewed = QStringLiteral("2025-06-14");
    struct Case {
        const char* name;
        QDateTime localNow;
        QString clockDay;
        QString headerTitle; // of the viewed day
    };
    const QLocale locale;
    const Case cases[] = {
        {"just before midnight", QDateTime(QDate(2025, 6, 14), QTime(23, 59, 30)), viewed,
         locale.toUpper(QStringLiteral("Today"))},
        {"just after midnight", QDateTime(QDate(2025, 6, 15), QTime(0, 0, 30)),
         QStringLiteral("2025-06-15"), locale.toUpper(QStringLiteral("Yesterday"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayScreenWorld world;
        world.clock.set(c.localNow);

        // The account sheet with no day shown or loaded edits the clock's day.
        AccountSheetModel account({.clock = &world.clock}, std::nullopt, {});
        EXPECT_EQ(account.editTargetsDate(), c.clockDay);

        AppStore app(viewed);
        AppDayScreenHost host(&app, nullptr);
        ChatHeader header(
            std::make_unique<ChatHeaderModel>(&host, &world.dayState),
            std::make_unique<DayTypeChipModel>(&world.dayState, nullptr, &world.clock, viewed));
        EXPECT_EQ(header.display().title, c.headerTitle);

        // With no weigh-ins the compact chart spans the clock's local day.
        LocalCache localCache{world.sandbox.path("data/LocalCache.store"), &world.defaults,
                              world.clock};
        WeightHistoryStore history(&world.api, &localCache);
        WeightMiniTrendCard card(new WeightMiniTrendModel(&history, &world.dayState, &world.clock));
        auto* chart = card.findChild<WeightTrendChart*>();
        ASSERT_NE(chart, nullptr);
        auto* drawing = qobject_cast<QChartView*>(chart->drawing());
        ASSERT_NE(drawing, nullptr);
        const QList<QAbstractAxis*> axes = drawing->chart()->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        const auto* time = qobject_cast<QDateTimeAxis*>(axes.front());
        ASSERT_NE(time, nullptr);
        const QDate clockDate = *DayKey::toDate(c.clockDay);
        EXPECT_EQ(time->min().toString(Qt::ISODate), clockDate.startOfDay().toString(Qt::ISODate));
        EXPECT_EQ(time->max().toString(Qt::ISODate),
                  clockDate.addDays(1).startOfDay().toString(Qt::ISODate));
    }
}
