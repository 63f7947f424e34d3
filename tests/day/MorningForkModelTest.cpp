/*
 * Runs the model against scripted answers and checks what a copy leaves behind, then how dismissed
 * days are stored. A copy posts a source and a target date, turns the answer into a count or an
 * error, and refreshes the day state only if the count is above zero. The dismissed days live in
 * the defaults store and are handled by static functions that take the current time, so they can
 * be tested without a model.
 */
#include "day/MorningForkModel.h"

#include "day/DayScreenWorld.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <QCborArray>

#include <gtest/gtest.h>

// The morning card's copy of the day before, and its dismissed days.

TEST(MorningForkModelTest, ACopyShowsItsCountAndReloadsOnlyWhenMealsCame) {
    struct Case {
        const char* what;
        int status;
        QJsonObject answer;
        // No value means the copy failed, while 0 means it worked and found nothing. The error
        // text and the haptic both follow that difference, and an answer without a count reads as
        // 0.
        std::optional<qint64> copied;
        bool reloads;
    };
    const QList<Case> cases{
        {"three meals", 200, {{"copied", 3}}, 3, true},
        {"nothing to copy", 200, {{"copied", 0}}, 0, false},
        {"no count", 200, {{"strategy", "copy"}}, 0, false},
        {"a refusal", 200, {{"error", "no source day"}}, std::nullopt, false},
        {"a server error", 500, {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        Haptics::clearRecorded();
        // A fresh world for each case starts the request log at zero. The haptic recorder is not
        // part of it and is cleared separately.
        DayScreenWorld world;
        const QString today = world.today();
        world.serve(DayJson::day(today));
        world.answer("/api/tools/repeat-day", c.status, c.answer);
        MorningForkModel model(&world.dayState, &world.api, &world.defaults, &world.clock, today);
        await(model.copy());
        // Lets a refresh set off by the copy finish, for at most two seconds, before its requests
        // are counted.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !world.dayState.isRefreshing(); }, 2000));
        EXPECT_EQ(model.copied(), c.copied) << c.what;
        EXPECT_FALSE(model.inFlight()) << c.what;
        EXPECT_EQ(model.errorText().has_value(), !c.copied.has_value()) << c.what;
        if (!c.copied) {
            EXPECT_EQ(model.errorText(),
                      QStringLiteral("Could not copy. Check your connection and try again."));
        }
        EXPECT_EQ(world.requestsTo("/api/chat/day-state").size(), c.reloads ? 1u : 0u) << c.what;
        EXPECT_EQ(Haptics::recorded().contains(QStringLiteral("impact.light")),
                  c.copied.has_value())
            << c.what;
        const auto sent = world.requestsTo("/api/tools/repeat-day");
        // Has to stop the test here, since the next check indexes the first request.
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]),
                  (QJsonObject{{"sourceDate", world.offset(-1)}, {"targetDate", today}}))
            << c.what;
    }
    EXPECT_EQ(MorningForkModel::messageText(3), QStringLiteral("3 meals copied from yesterday."));
    EXPECT_EQ(MorningForkModel::messageText(1), QStringLiteral("1 meals copied from yesterday."));
    EXPECT_EQ(MorningForkModel::messageText(0),
              QStringLiteral("Yesterday had nothing to copy. Start with a plan or log as you go."));
}

TEST(MorningForkModelTest, TheSourceIsTheDayBeforeTheCardsDayAndOneCopyRunsAtATime) {
    DayScreenWorld world;
    world.answer("/api/tools/repeat-day", 200, {{"copied", 0}});
    const QString shown = world.today();
    // Past midnight the card still stands for the day it showed: the copy
    // comes from the day before that, never from the day itself.
    world.clock.advance(13 * 3600 * 1000);
    MorningForkModel model(&world.dayState, &world.api, &world.defaults, &world.clock, shown);
    // Expected from the day on the card, not from the clock, which is now 13 hours further on.
    EXPECT_EQ(model.sourceDate(), DayKey::fromDate(DayKey::toDate(shown)->addDays(-1)));
    auto first = model.copy();
    // Already true before anything is awaited, which is what lets the second call be turned away
    // without a request.
    EXPECT_TRUE(model.inFlight());
    auto second = model.copy();
    await(std::move(first));
    await(std::move(second));
    const auto sent = world.requestsTo("/api/tools/repeat-day");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]).value("sourceDate").toString(), model.sourceDate());
}

TEST(MorningForkModelTest, DismissedDaysArePrunedAfter30DaysAndABadListReadsAsEmpty) {
    DayScreenWorld world;
    const QDateTime now(QDate(2026, 3, 31), QTime(9, 0));
    // Seen from 31 March, 1 March is exactly 30 days back and stays, while 28 February is 31 days
    // back and goes.
    world.defaults.setArray(MorningForkModel::dismissedKey,
                            QCborArray{"2026-03-01", "2026-02-28", "2026-03-30"});
    EXPECT_EQ(MorningForkModel::loadDismissedDays(world.defaults, now),
              (QSet<QString>{"2026-03-01", "2026-03-30"}));
    // The pruned list was written back.
    EXPECT_EQ(world.defaults.arrayValue(MorningForkModel::dismissedKey)->size(), 2);

    world.defaults.setArray(MorningForkModel::dismissedKey, QCborArray{"2026-03-30", 7});
    EXPECT_TRUE(MorningForkModel::loadDismissedDays(world.defaults, now).isEmpty());
    // Marking a day on top of the unreadable list starts a new one, so only that day is found
    // afterwards.
    MorningForkModel::markDismissed(world.defaults, now, QStringLiteral("2026-03-31"));
    EXPECT_EQ(MorningForkModel::loadDismissedDays(world.defaults, now),
              QSet<QString>{"2026-03-31"});

    // "Just log as I go" records the day before the owner hears of it.
    MorningForkModel model(&world.dayState, &world.api, &world.defaults, &world.clock,
                           world.today());
    // The model takes its time from the world's clock, so the list is read back with that clock
    // and not with the fixed `now` above.
    model.dismiss();
    EXPECT_TRUE(MorningForkModel::loadDismissedDays(world.defaults, world.clock.now())
                    .contains(world.today()));
}
