/*
 * Checks the decisions behind the day screen with the widgets left out. The first tests run static
 * functions over tables of inputs and expected answers. The later ones build a model over a
 * recording host, a day store fed by a fake backend, and a clock that stands at noon until its
 * scheduler is advanced. They change the host or the store and read the model's fields, or call an
 * action and look at what the host recorded or the backend was asked. The stored day and the
 * viewed day are set separately, and day cards need the two to agree.
 */
#include "day/DayScreenModel.h"

#include "day/DayScreenWorld.h"
#include "day/DayTimeZone.h"
#include "net/APIError.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <QCborArray>

#include <gtest/gtest.h>

// The day screen without widgets: the main-card rule, the input bar's texts,
// the reply banner on a clock the test moves, and the amount sheet's save and
// remove over the fake backend.

using Card = DayScreenModel::MainCard;

TEST(DayScreenModelTest, TheMainCardRuleTakesTheFirstMatch) {
    // MainCardInput is filled by position. Read from the rows, the order is: ready, day, slots
    // present, plan present, setup dismissed, proposal empty, fork dismissed, gaps. Five of these
    // are neighbouring bools, so swapping two compiles and changes what a row tests.
    struct Case {
        const char* what;
        DayScreenModel::MainCardInput input;
        Card card;
    };
    // A gap is what gives today a card once slots and proposal are out: with the same flags, this
    // list leads to the fork and an empty one to none.
    const QList<DayGap> planGap{DayGap::plan};
    const QList<Case> cases{
        {"not ready", {false, RelativeDay::today, true, true, false, true, false, {}}, Card::none},
        {"slots win on any day",
         {true, RelativeDay::past, true, true, false, true, false, {}},
         Card::slotQueue},
        {"a past day with a plan",
         {true, RelativeDay::yesterday, false, true, false, true, false, {}},
         Card::pastHistory},
        {"a past day without a plan and no gaps",
         {true, RelativeDay::past, false, false, false, true, false, {}},
         Card::none},
        {"today, a proposal, setup not dismissed",
         {true, RelativeDay::today, false, false, false, false, false, planGap},
         Card::daySetup},
        {"today, setup dismissed: the fork for the plan gap",
         {true, RelativeDay::today, false, false, true, false, false, planGap},
         Card::morningFork},
        {"today, empty proposal falls through to the fork",
         {true, RelativeDay::today, false, false, false, true, false, planGap},
         Card::morningFork},
        {"today, fork dismissed: the checklist",
         {true, RelativeDay::today, false, false, false, true, true, planGap},
         Card::checklist},
        {"today, no gaps",
         {true, RelativeDay::today, false, false, false, true, false, {}},
         Card::none},
        {"tomorrow goes straight to the checklist",
         {true, RelativeDay::tomorrow, false, true, false, false, false, planGap},
         Card::checklist},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayScreenModel::mainCard(c.input), c.card) << c.what;
}

// The hint and the plan prompt change at different hours. At 22 the hint has turned from planning
// dinner to logging it, while the plan prompt still offers dinner; at 3 neither names a meal.
TEST(DayScreenModelTest, PromptsFollowTheDayAndTheHour) {
    struct Case {
        RelativeDay day;
        int hour;
        QString hint;
        std::optional<QString> plan;
    };
    const QList<Case> cases{
        {RelativeDay::today, 7, "Log my breakfast", "Plan my whole day to hit my macros"},
        {RelativeDay::today, 12, "Log my lunch", "Plan my lunch to hit my remaining macros"},
        {RelativeDay::today, 18, "Plan my dinner", "Plan my dinner to hit my remaining macros"},
        {RelativeDay::today, 22, "Log my dinner", "Plan my dinner to hit my remaining macros"},
        {RelativeDay::today, 3, "Log today's meals", "Plan my whole day to hit my macros"},
        {RelativeDay::tomorrow, 12, "Plan your meals", "Plan my whole day to hit my macros"},
        {RelativeDay::future, 12, "Plan your meals", "Plan my whole day to hit my macros"},
        {RelativeDay::yesterday, 12, "Log your meals", std::nullopt},
        {RelativeDay::past, 12, "Log your meals", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayScreenModel::promptHint(c.day, c.hour), c.hint) << c.hour;
        EXPECT_EQ(DayScreenModel::planPrompt(c.day, c.hour), c.plan) << c.hour;
    }
}

namespace {

// The model holds pointers to the host and to the base's store, client, defaults, clock and
// scheduler. Members are destroyed in reverse order and before the base, so the model goes first;
// keep it declared after the host.
struct ScreenWorld : DayScreenWorld {
    RecordingDayScreenHost host;
    std::unique_ptr<DayScreenModel> model;

    ScreenWorld() {
        host.date = today();
        model =
            std::make_unique<DayScreenModel>(&host, &dayState, &api, &defaults, &clock, &scheduler);
    }
};

} // namespace

TEST(DayScreenModelTest, NoDayCardWhileTheStoreHoldsAnotherDay) {
    ScreenWorld world;
    QJsonObject today = DayJson::day(world.today(), {DayJson::meal("l", "Lunch")});
    today.insert("catchUpSlots", QJsonArray{DayJson::meal("b", "Breakfast")});
    world.show(today);
    auto fields = world.model->fields();
    EXPECT_EQ(fields.mainCard, Card::slotQueue);
    EXPECT_TRUE(fields.catchUpBanner);
    EXPECT_EQ(fields.catchUpCount, 1);

    // The store still holds today with its slots, so the fields must fall back to nothing instead
    // of showing today's cards under yesterday's date.
    world.host.setViewedDate(world.offset(-1)); // the shell has not loaded it yet
    fields = world.model->fields();
    EXPECT_FALSE(fields.ready);
    EXPECT_EQ(fields.mainCard, Card::none);
    EXPECT_FALSE(fields.catchUpBanner);
    EXPECT_FALSE(fields.repeatCard);

    today.insert("daySettled", true);
    world.host.setViewedDate(world.today());
    world.show(today);
    EXPECT_FALSE(world.model->fields().catchUpBanner); // settled: no banner
    EXPECT_FALSE(world.model->fields().repeatCard);    // it needs an empty slot list
}

TEST(DayScreenModelTest, DismissalsAreReadForEachViewedDate) {
    ScreenWorld world;
    // The model already exists when this list is written, so forkDismissed has to find dates
    // stored after its construction.
    world.defaults.setArray(QStringLiteral("repeatDayForkDismissed"),
                            QCborArray{world.today(), world.offset(-40)});
    world.host.setViewedDate(world.offset(1));
    EXPECT_FALSE(world.model->forkDismissed());
    world.host.setViewedDate(world.today());
    EXPECT_TRUE(world.model->forkDismissed());
    // The list is thinned by age against the given clock: the dismissal from 40 days ago is stored
    // but left out of the result.
    EXPECT_FALSE(
        DayScreenModel::recentDays(world.defaults, "repeatDayForkDismissed", world.clock.now())
            .contains(world.offset(-40)));
}

// The banner names any other day in the locale's own order.
TEST(DayScreenModelTest, TheReplyBannerWritesAnotherDayAsTheLocaleOrdersIt) {
    // A fixed afternoon ten days after 2026-02-20, so the date is neither today nor yesterday and
    // has to be written out.
    const QDateTime afternoon(QDate(2026, 3, 2), QTime(16, 0));
    for (const auto& [locale, text] :
         {std::pair{QLocale(QLocale::English, QLocale::UnitedStates), "Reply ready on Fri, Feb 20"},
          std::pair{QLocale(QLocale::English, QLocale::UnitedKingdom),
                    "Reply ready on Fri, 20 Feb"},
          std::pair{QLocale(QLocale::German, QLocale::Germany), "Reply ready on Fr., 20. Feb."}}) {
        const ScopedLocale scoped(locale);
        EXPECT_EQ(DayScreenModel::bannerText(QStringLiteral("2026-02-20"), afternoon),
                  QString::fromUtf8(text));
    }
}

// The banner is gone 4000 ms after the latest value. The first value alone would be due at 4000;
// the second, set at 3000, is due at 7000. So at 6000 the second must still show, and at 7000 the
// banner and the host's value are both empty.
TEST(DayScreenModelTest, TheReplyBannerClearsOnlyAnUnchangedValueAndRestartsOnANewOne) {
    ScreenWorld world;
    const QString yesterday = world.offset(-1);
    const QString tomorrow = world.offset(1);
    world.host.setPending(yesterday);
    EXPECT_EQ(world.model->fields().bannerDate, yesterday);
    EXPECT_EQ(world.model->fields().bannerText, QStringLiteral("Reply ready on yesterday"));
    world.scheduler.advance(3000);
    world.host.setPending(tomorrow); // a newer reply restarts the count
    world.scheduler.advance(3000);
    EXPECT_EQ(world.model->fields().bannerDate, tomorrow);
    EXPECT_EQ(world.host.pending, tomorrow);
    world.scheduler.advance(1000);
    EXPECT_FALSE(world.model->fields().bannerDate);
    EXPECT_FALSE(world.host.pending);

    world.host.setPending(yesterday);
    // Clearing from the host's side must also cancel the timer; the empty scheduler below shows
    // that none is left behind.
    world.host.clearPendingOffDayCompletion(); // cleared elsewhere: hides at once
    EXPECT_FALSE(world.model->fields().bannerDate);
    EXPECT_EQ(world.scheduler.pending(), 0);

    world.host.setPending(tomorrow);
    world.model->tapBanner();
    EXPECT_EQ(world.host.date, tomorrow);
    EXPECT_EQ(world.host.chatDates, QStringList{tomorrow});
    EXPECT_FALSE(world.host.pending);
    EXPECT_EQ(world.scheduler.pending(), 0);
}

TEST(DayScreenModelTest, ActionsSeedTheChatOrOpenTheShellsSheets) {
    Haptics::clearRecorded();
    ScreenWorld world;
    world.host.unread = true;
    world.model->startVoice();
    EXPECT_EQ(world.host.intent, DayScreenHost::ChatIntent::voice);
    EXPECT_FALSE(world.host.unread);
    EXPECT_TRUE(world.host.chatOpen);
    EXPECT_FALSE(world.host.draft);
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.light")});

    world.model->startCheckup(DaySlotInstance{}); // no field definitions: the chat
    EXPECT_EQ(world.host.draft, QStringLiteral("Fill in my checkup for today."));

    // The host's draft is not reset between steps, so finding the checkup text again proves that
    // planMyDay wrote nothing for this day.
    world.host.setViewedDate(world.offset(-5));
    world.model->planMyDay(); // a past day: nothing
    EXPECT_EQ(world.host.draft, QStringLiteral("Fill in my checkup for today."));
    // Counted from the viewed day this would land on four days ago; the host must end on the day
    // after the clock's today.
    world.model->planTomorrow(); // from today, not from the viewed day
    EXPECT_EQ(world.host.date, world.offset(1));
    EXPECT_EQ(world.host.chatDates.last(), world.offset(1));
    EXPECT_EQ(world.host.draft, QStringLiteral("Plan my whole day to hit my macros"));

    world.model->entryTapped(
        {QStringLiteral("e1"), QStringLiteral("Greek yogurt"), 150, std::nullopt});
    world.model->wrongFood();
    EXPECT_FALSE(world.model->amountEdit());
    EXPECT_EQ(world.host.draft, QStringLiteral("The Greek yogurt entry is wrong, I actually ate "));
    world.model->addSomething(QStringLiteral("a banana"));
    EXPECT_EQ(world.host.draft, QStringLiteral("a banana, "));
}

TEST(DayScreenModelTest, SavingAnAmountReloadsOnSuccessAndCountsWhatChanged) {
    ScreenWorld world;
    world.show(DayJson::day(world.today()));
    const AmountEditContext context{QStringLiteral("e1"), QStringLiteral("Oats"), 80, std::nullopt};
    struct Case {
        const char* what;
        QJsonObject answer;
        qint64 count;
    };
    // updatedCount decides when it is present, even a 0 beside ok. Without it, a list with one
    // changed entry or a bare ok gives 1, and an empty object gives 0.
    const QList<Case> cases{
        {"the count", {{"ok", true}, {"updatedCount", 1}}, 1},
        {"an entry the server no longer has", {{"ok", true}, {"updatedCount", 0}}, 0},
        {"no count, but the entries changed",
         {{"ok", true}, {"updatedEntries", QJsonArray{QJsonObject{{"id", "e1"}}}}},
         1},
        {"no count, ok", {{"ok", true}}, 1},
        {"no count, nothing said", QJsonObject{}, 0},
    };
    for (const Case& c : cases) {
        // Taken anew in each pass, because every save here adds one day-state request, even those
        // that count 0.
        const std::size_t loads = world.requestsTo("/api/chat/day-state").size();
        world.answer("/api/tools/update-meal-entries", 200, c.answer);
        EXPECT_EQ(await(world.model->saveAmount(context, 120)), c.count) << c.what;
        // The save may return before its reload has reached the backend, so queued requests get
        // time to arrive before they are counted.
        DayScreenWorld::settle();
        EXPECT_EQ(world.requestsTo("/api/chat/day-state").size(), loads + 1) << c.what;
    }
    EXPECT_EQ(
        DayScreenWorld::bodyOf(world.requestsTo("/api/tools/update-meal-entries").back()),
        (QJsonObject{{"edits", QJsonArray{QJsonObject{
                                   {"id", "e1"}, {"changes", QJsonObject{{"amountG", 120}}}}}}}));

    // A refusal in the envelope is a server error with its text; no reload.
    const std::size_t loads = world.requestsTo("/api/chat/day-state").size();
    // The refusal arrives with HTTP 200, so the failure has to be read from the error key; the
    // exception keeps that 200 as its status.
    world.answer("/api/tools/update-meal-entries", 200, {{"error", "Entry is locked"}});
    try {
        await(world.model->saveAmount(context, 120));
        ADD_FAILURE() << "a refusal must fail";
    } catch (const APIError& error) {
        EXPECT_EQ(error.kind(), APIError::Case::server);
        EXPECT_EQ(error.status(), 200);
        EXPECT_EQ(error.body(), QStringLiteral("Entry is locked"));
    }
    world.answer("/api/tools/delete-meal-entries", 200, {{"error", "Nope"}});
    EXPECT_THROW(await(world.model->removeEntry(context)), APIError);
    world.answer("/api/tools/delete-meal-entries", 500, {});
    EXPECT_THROW(await(world.model->removeEntry(context)), APIError);
    // Waits first, so that a reload started by any of the three failures above would show up in
    // the count.
    DayScreenWorld::settle();
    EXPECT_EQ(world.requestsTo("/api/chat/day-state").size(), loads);

    world.answer("/api/tools/delete-meal-entries", 200, {{"ok", true}, {"deletedCount", 1}});
    await(world.model->removeEntry(context));
    DayScreenWorld::settle();
    // Removal sends a list of ids, and its success adds the one load that the failures must not
    // cause.
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo("/api/tools/delete-meal-entries").back()),
              (QJsonObject{{"ids", QJsonArray{"e1"}}}));
    EXPECT_EQ(world.requestsTo("/api/chat/day-state").size(), loads + 1);
}
