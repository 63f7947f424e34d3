#include "app/ChatShellModel.h"

#include "app/ShellWorld.h"
#include "auth/AuthCoordinator.h"
#include "chat/UIMessage.h"
#include "chat/tools/ProposeFoodAddOutput.h"
#include "day/CoachMarkStore.h"
#include "day/DelayScheduler.h"
#include "health/HealthKitService.h"
#include "health/HealthWeightSyncStore.h"
#include "net/SessionPayload.h"
#include "platform/Clock.h"
#include "platform/HealthStore.h"
#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"

#include <gtest/gtest.h>

namespace {

using Intent = AppStore::ChatSummonIntent;

UIMessage message(UIMessage::Role role) {
    return UIMessage{QStringLiteral("m1"), role, {UIMessage::Part::text("p", "hi")}};
}

TEST(ChatShellModelTest, AppearingLoadsTheViewedDayAndFollowsItsChanges) {
    ShellWorld world;
    world.model.appear();
    ASSERT_TRUE(waitUntil([&] { return world.dayRequests().size() == 1; }));
    EXPECT_EQ(world.chat->currentDate(), "2024-03-09");
    world.app.setCurrentDate(QStringLiteral("2024-03-08"));
    ASSERT_TRUE(waitUntil([&] { return world.dayRequests().size() == 2; }));
    EXPECT_EQ(world.dayRequests().back(), "2024-03-08");
    EXPECT_EQ(world.chat->currentDate(), "2024-03-08");
}

TEST(ChatShellModelTest, ChatPanelOpeningClearsUnreadAndClosingClearsTheIntent) {
    ShellWorld world;
    world.model.appear();
    world.app.setChatSheetUnread(true);
    world.app.setChatSheetIntent(Intent::voice);
    world.app.setChatSheetOpen(true);
    EXPECT_FALSE(world.app.chatSheetUnread());
    EXPECT_EQ(world.app.chatSheetIntent(), Intent::voice);
    world.app.setChatSheetOpen(false);
    EXPECT_EQ(world.app.chatSheetIntent(), std::nullopt);
}

TEST(ChatShellModelTest, ATurnThatEndsUnseenWithAnAnswerMarksTheChatUnread) {
    struct Case {
        const char* name;
        bool chatOpen;
        bool split;
        std::optional<UIMessage::Role> last;
        bool unread;
    };
    const Case cases[] = {
        {"overlay, panel closed, answer last", false, false, UIMessage::Role::assistant, true},
        {"panel open", true, false, UIMessage::Role::assistant, false},
        {"split layout", false, true, UIMessage::Role::assistant, false},
        {"user message last", false, false, UIMessage::Role::user, false},
        {"no message", false, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellWorld world;
        world.model.appear();
        world.app.setChatSheetOpen(c.chatOpen);
        world.model.setSplitActive(c.split);
        world.chat->setInFlight(true);
        EXPECT_FALSE(world.app.chatSheetUnread()); // a turn starting touches nothing
        if (c.last)
            world.chat->appendMessage(message(*c.last), world.chat->currentDate());
        world.chat->setInFlight(false);
        EXPECT_EQ(world.app.chatSheetUnread(), c.unread);
    }
}

TEST(ChatShellModelTest, ToolCallsReloadTheViewedDayOrRevalidateAnother) {
    ShellWorld world;
    world.model.appear();
    ASSERT_TRUE(waitUntil([&] { return world.dayRequests().size() == 1; }));

    emit world.chat->onAssistantToolCompleted(QStringLiteral("searchFoods"), "2024-03-09");
    emit world.chat->onAssistantToolsReconciled({QStringLiteral("searchFoods")}, "2024-03-09");
    emit world.chat->onAssistantToolCompleted(QStringLiteral("logWeight"), "2024-03-09");
    ASSERT_TRUE(waitUntil([&] { return world.dayRequests().size() == 2; }));
    emit world.chat->onAssistantToolsReconciled(
        {QStringLiteral("searchFoods"), QStringLiteral("logWeight")}, "2024-03-07");
    ASSERT_TRUE(waitUntil([&] { return world.dayRequests().size() == 3; }));
    EXPECT_EQ(world.dayRequests().back(), "2024-03-07");
    // The other day was only revalidated: the shown day stays.
    EXPECT_EQ(world.dayState->loadedDate(), QStringLiteral("2024-03-09"));
    EXPECT_TRUE(world.model.refreshSet().contains("addMealEntries"));
}

// A tool reloads the day once: through the shell while one shows this chat,
// through the app's own fall-back once it is gone.
TEST(ChatShellModelTest, OneListenerReloadsTheDayAfterATool) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    AppServices services{backend.baseUrl()};
    services.keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                            std::nullopt, std::nullopt, std::nullopt});
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
    services.appStore().setCurrentDate(QStringLiteral("2024-03-09"));
    ShellStores stores = services.makeShellStores();
    const auto dayRequests = [&] {
        int count = 0;
        for (const FakeBackend::Request& request : backend.requests())
            count += request.path == "/api/chat/day-state";
        return count;
    };
    const auto settled = [&](int count) {
        waitUntil([&] { return dayRequests() > count; });
        QTest::qWait(50);
        return dayRequests();
    };
    auto shell = std::make_unique<ChatShellModel>(services.auth(), services.appStore(),
                                                  *stores.chat, *stores.dayState);
    shell->appear();
    ASSERT_EQ(settled(0), 1);
    emit stores.chat->onAssistantToolCompleted(QStringLiteral("logWeight"), "2024-03-09");
    EXPECT_EQ(settled(1), 2);
    emit stores.chat->onAssistantToolsReconciled({QStringLiteral("logWeight")}, "2024-03-09");
    EXPECT_EQ(settled(2), 3);

    shell.reset();
    emit stores.chat->onAssistantToolCompleted(QStringLiteral("logWeight"), "2024-03-09");
    EXPECT_EQ(settled(3), 4);
    waitUntil([&] { return !stores.dayState->isRefreshing(); }, 10000);
}

// A card's action whose route reports no change of history reaches the
// same decision as the assistant's tool it stands for.
TEST(ChatShellModelTest, ACardsActionReloadsTheViewedDayAsItsTool) {
    ShellWorld world;
    world.backend.on(
        "POST", "/api/tools/confirm-food-add",
        FakeBackend::Response::json(200, R"({"id":"food9","name":"Oat bar","created":true})"));
    world.model.appear();
    ASSERT_TRUE(waitUntil([&] { return world.dayRequests().size() == 1; }));
    ProposeFoodAddOutput food;
    food.name = QStringLiteral("Oat bar");
    food.calories = 180;
    world.chat->cards().confirmFoodAdd(QStringLiteral("food1"), food, false);
    ASSERT_TRUE(waitUntil([&] { return world.dayRequests().size() == 2; }));
    EXPECT_EQ(world.dayRequests().back(), "2024-03-09");
}

TEST(ChatShellModelTest, CheckupAndSetupHandOffs) {
    ShellWorld world;
    EXPECT_EQ(world.model.checkupDate(), "2024-03-09");
    world.app.setCheckupSlotKey(QStringLiteral("morning"));
    world.app.setCheckupSlotName(QStringLiteral("Morning"));
    world.app.setCheckupFormDate(QStringLiteral("2024-03-01"));
    EXPECT_EQ(world.model.checkupDate(), "2024-03-01");
    world.model.checkupDismissed();
    EXPECT_EQ(world.app.checkupSlotKey(), std::nullopt);
    EXPECT_EQ(world.app.checkupSlotName(), std::nullopt);
    EXPECT_EQ(world.app.checkupFormDate(), QString());

    world.app.setMyDaySheetOpen(true);
    world.model.setupFromPlan();
    EXPECT_FALSE(world.app.myDaySheetOpen());
    EXPECT_TRUE(world.app.daySetupSheetOpen());
    EXPECT_FALSE(world.model.hasPlan());
}

TEST(ChatShellModelTest, ARejectedDayStateTokenSignsOut) {
    ShellWorld world;
    world.backend.on("GET", "/api/chat/day-state",
                     FakeBackend::Response::json(401, R"({"error":"unauthorized"})"));
    await(world.services.auth().bootstrap());
    ASSERT_TRUE(world.services.auth().state().is(AuthState::Case::signedIn));
    world.model.appear();
    EXPECT_TRUE(
        waitUntil([&] { return world.services.auth().state().is(AuthState::Case::signedOut); }));
}

} // namespace

namespace {

// The day the backend answers: with `entries` planned meals.
std::string dayWithEntries(int entries) {
    QString list;
    for (int i = 0; i < entries; ++i)
        list += QStringLiteral(R"(%1{"id":"e%2","verified":false,"mealType":"lunch","amountG":100,)"
                               R"("food":{"name":"Egg","kcalPer100g":140,"proteinG":12,)"
                               R"("carbsG":1,"fatG":10}})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i);
    return QStringLiteral(R"({"date":"2024-03-09","streak":{"current":0,"longest":0},)"
                          R"("plan":{"entries":[%1],"mealBreakdown":[],"totals":{}}})")
        .arg(list)
        .toStdString();
}

TEST(ChatShellModelTest, TheFirstLoggedMealShowsTheDayPlanTipAQuarterSecondAfterTheReload) {
    struct Case {
        const char* name;
        const char* tool;
        int entries;
        bool tip;
    };
    const Case cases[] = {
        {"a meal logged", "addMealEntries", 1, true},
        {"the reloaded day has no entries", "addMealEntries", 0, false},
        {"another tool", "logWeight", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellWorld world;
        ManualClock clock;
        ManualScheduler scheduler(clock);
        CoachMarkStore tips(world.services.defaults());
        world.model.setCoachMarks(&tips, &scheduler);
        world.backend.on("GET", "/api/chat/day-state",
                         FakeBackend::Response::json(200, dayWithEntries(0)));
        world.model.appear();
        ASSERT_TRUE(waitUntil([&] { return world.dayState->state().has_value(); }));

        world.backend.on("GET", "/api/chat/day-state",
                         FakeBackend::Response::json(200, dayWithEntries(c.entries)));
        emit world.chat->onAssistantToolCompleted(QString::fromLatin1(c.tool), "2024-03-09");
        ASSERT_TRUE(waitUntil([&] { return world.dayRequests().size() == 2; }));
        ASSERT_TRUE(waitUntil([&] { return !world.dayState->isRefreshing(); }));
        scheduler.advance(ChatShellModel::firstLogCheckDelayMs - 1);
        EXPECT_FALSE(tips.hasEverLogged()) << "not before the wait is over";
        scheduler.advance(1);
        EXPECT_EQ(tips.hasEverLogged(), c.tip);
        EXPECT_EQ(tips.activeStep().has_value(), c.tip);
    }
}

TEST(ChatShellModelTest, TheFirstLogCheckRunsOnlyUntilAMealWasSeen) {
    ShellWorld world;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    CoachMarkStore tips(world.services.defaults());
    world.model.setCoachMarks(&tips, &scheduler);
    world.backend.on("GET", "/api/chat/day-state",
                     FakeBackend::Response::json(200, dayWithEntries(1)));
    world.model.appear();
    ASSERT_TRUE(waitUntil([&] { return world.dayState->state().has_value(); }));
    tips.noteFirstLog();
    emit world.chat->onAssistantToolCompleted(QStringLiteral("addMealEntries"), "2024-03-09");
    EXPECT_EQ(scheduler.pending(), 0);
    EXPECT_FALSE(tips.activeStep());
}

} // namespace

namespace {

// A health store that counts how often the import asked for its status.
class CountingHealthStore final : public HealthStore {
public:
    mutable int statusReads = 0;
    bool isAvailable() const override { return false; }
    HealthShareStatus weightShareStatus() const override {
        ++statusReads;
        return HealthShareStatus::unavailable;
    }
    QCoro::Task<> requestWeightAccess() override { co_return; }
    QCoro::Task<> writeWeight(double, QDateTime) override { co_return; }
};

} // namespace

TEST(ChatShellModelTest, TheHealthImportRunsOnAppearingAndActivatingOnlyWhenSwitchedOn) {
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "on" : "off");
        ShellWorld world;
        AppDataSandbox sandbox;
        UserDefaults defaults(sandbox.path("data/UserDefaults.cbor"));
        defaults.setBool(HealthWeightSyncStore::enabledKey, enabled);
        CountingHealthStore store;
        HealthKitService service(&store);
        HealthWeightSyncStore sync(&service, &defaults);
        world.model.setHealthSync(&sync);
        world.model.appear();
        EXPECT_EQ(store.statusReads, enabled ? 1 : 0);
        world.model.handleScenePhaseChange(ApplicationState::background);
        world.model.handleScenePhaseChange(ApplicationState::active);
        EXPECT_EQ(store.statusReads, enabled ? 2 : 0);
        EXPECT_EQ(sync.importedTick(), 0);
    }
}
