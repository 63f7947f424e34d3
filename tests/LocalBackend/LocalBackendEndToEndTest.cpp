// The app's own client code against the stand-in backend, in one process:
// sign in with the printed code, load today, run one chat turn whose answer
// proposes a meal plan, save the plan from its card and see the day change.

#include "RunningBackend.h"
#include "auth/AuthCoordinator.h"
#include "auth/GuestSessionStore.h"
#include "cache/ImageCache.h"
#include "cache/LocalCache.h"
#include "chat/ChatHistoryStore.h"
#include "chat/ChatLocalCache.h"
#include "chat/ChatStreamClient.h"
#include "chat/ChatStreamingStore.h"
#include "day/DayKey.h"
#include "day/DayStateCache.h"
#include "day/DayStateReminders.h"
#include "day/DayStateStore.h"
#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "net/RestMutationSignal.h"
#include "platform/AppStateProvider.h"
#include "platform/BackgroundTaskGrant.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/RecordingAnalytics.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {

class ActiveApp : public AppStateProvider {
public:
    ApplicationState state() const override { return ApplicationState::active; }
};

class NoNotifications : public UserNotificationCenter {
public:
    NotificationAuthorizationStatus authorizationStatus() const override {
        return NotificationAuthorizationStatus::denied;
    }
    QCoro::Task<> add(UserNotificationRequest) override { co_return; }
    void removePendingNotificationRequests(const QStringList&) override {}
};

class NoReminders : public DayStateReminders {
public:
    void setLastSeenDayState(const DayState&) override {}
    QCoro::Task<> reconcile() override { co_return; }
};

// The app as this test puts it together, over the stand-in on a free port.
// Keep every constructor call of the app's types here, so that a change in
// how the app wires its objects is fixed in one place.
struct AppOnLocalBackend {
    AppOnLocalBackend() { AnalyticsService::setCurrent(&analytics); }
    ~AppOnLocalBackend() { AnalyticsService::setCurrent(nullptr); }

    // A chat store of its own over the same client, as a second window or a
    // restart would have.
    std::unique_ptr<ChatStreamingStore> freshChatStore(InMemoryChatLocalCache& cache) {
        return std::make_unique<ChatStreamingStore>(chatServices(cache));
    }

    ChatStreamingStore::Services chatServices(ChatLocalCache& cache) {
        ChatStreamingStore::Services services;
        services.client = &chatClient;
        services.api = &api;
        services.cache = &cache;
        services.images = &images;
        services.mutations = &mutations;
        services.backgroundTasks = grant.get();
        services.appState = &appState;
        services.notifications = &notifications;
        services.clock = &clock;
        return services;
    }

    AppDataSandbox sandbox;
    RunningBackend backend{sandbox.path(QStringLiteral("backend"))};
    ActiveApp appState;
    NoNotifications notifications;
    RecordingAnalytics analytics;
    std::unique_ptr<BackgroundTaskGrant> grant = BackgroundTaskGrant::makeBookkeepingGrant();
    SystemClock clock;
    QNetworkAccessManager network;
    KeychainStore keychain{sandbox.path(QStringLiteral("data/com.kolvane.app"))};
    RestMutationSignal mutations;
    APIClient api{backend.origin(), &keychain, &network, &mutations};
    UserDefaults defaults{sandbox.path(QStringLiteral("defaults.cbor"))};
    LocalCache cache{sandbox.path(QStringLiteral("data/com.kolvane.app/LocalCache.store")),
                     &defaults, clock};
    ImageCache images{sandbox.path(QStringLiteral("data/images"))};
    GuestSessionStore guest{&api, &keychain, &defaults};
    AuthCoordinator auth{&keychain, &api, {&guest, &analytics, &cache, &images}};
    ChatStreamClient chatClient{backend.origin(), &network, &keychain};
    InMemoryChatLocalCache chatCache;
    ChatStreamingStore chat{chatServices(chatCache)};
    InMemoryDayStateCache dayCache;
    NoReminders reminders;
    DayStateStore days{&api, &dayCache, &mutations, &reminders};
};

const UIMessage::ToolPart* toolPart(const QList<UIMessage>& messages, const QString& name) {
    for (const UIMessage& message : messages) {
        for (const UIMessage::Part& part : message.parts) {
            if (const UIMessage::ToolPart* tool = part.asTool(); tool && tool->name == name)
                return tool;
        }
    }
    return nullptr;
}

QString assistantText(const QList<UIMessage>& messages) {
    QString text;
    for (const UIMessage& message : messages) {
        if (message.role != UIMessage::Role::assistant)
            continue;
        for (const UIMessage::Part& part : message.parts) {
            if (const UIMessage::TextPart* t = part.asText())
                text += t->text;
        }
    }
    return text;
}

// What the plan card hands to the store: the meals of the tool's output.
ProposeMealPlanOutput planFrom(const JSONValue& output) {
    ProposeMealPlanOutput plan;
    for (const JSONValue& meal : output.toObject().value(QStringLiteral("meals")).toArray()) {
        const QMap<QString, JSONValue> fields = meal.toObject();
        ProposeMealPlanOutput::Meal planned;
        planned.mealType = fields.value(QStringLiteral("mealType")).toString();
        planned.foodId = fields.value(QStringLiteral("foodId")).toString();
        planned.amountG = fields.value(QStringLiteral("amountG")).toNumber();
        plan.meals.append(planned);
    }
    return plan;
}

TEST(LocalBackendEndToEndTest, SignInLoadTodayChatTurnAndSavedPlanReachTheDay) {
    AppOnLocalBackend app;
    const QString email = QStringLiteral("ada@example.com");
    const QString today = DayKey::fromInstant(app.clock.now());

    // Sign in with the code the backend printed.
    await(app.auth.sendMagicLink(email));
    const QString code = app.backend.lastCode(email);
    ASSERT_EQ(code.size(), 6);
    await(app.auth.verifyCode(email, code));
    ASSERT_TRUE(app.auth.state().is(AuthState::Case::signedIn));
    ASSERT_EQ(app.keychain.load()->email, email);

    // Today, as the day store serves it.
    app.days.load(today);
    ASSERT_TRUE(waitUntil([&] { return app.days.state() && !app.days.isRefreshing(); }));
    EXPECT_FALSE(app.days.lastError());
    // The app reads the day leniently, key by key: a key the stand-in got
    // wrong would read as absent rather than fail, so check each one arrived.
    const DayState& start = *app.days.state();
    EXPECT_EQ(start.date, today);
    ASSERT_TRUE(start.plan);
    EXPECT_TRUE(start.plan->entries.isEmpty());
    EXPECT_EQ(start.plan->mealBreakdown.size(), 4);
    ASSERT_TRUE(start.totals && start.targets);
    EXPECT_EQ(start.totals->kcal, 0);
    EXPECT_EQ(start.targets->kcal, 2110);
    EXPECT_EQ(start.remainingKcal, 2110);
    ASSERT_TRUE(start.activeTargetType);
    EXPECT_EQ(start.activeTargetType->id, QStringLiteral("default"));
    EXPECT_EQ(start.activeTargetSource, DayTypeSource::default_);
    EXPECT_EQ(start.availableTargetTypes.size(), 3);
    // A new account has no day structure yet, so its day has no slots.
    ASSERT_TRUE(start.slots_);
    EXPECT_TRUE(start.slots_->isEmpty());
    EXPECT_EQ(start.daySettled, false);

    // One chat turn: streamed reasoning, text and a proposed plan.
    app.chat.setCurrentDate(today);
    app.chat.hydrateCurrentDate();
    ASSERT_TRUE(waitUntil([&] { return app.chat.hydratedDates().contains(today); }));
    app.chat.send(QStringLiteral("Can you plan my day?"), {});
    ASSERT_TRUE(waitUntil([&] {
        return !app.chat.inFlight() && !app.chat.streamingDate() &&
               toolPart(app.chat.messagesByDate().value(today), QStringLiteral("proposeMealPlan"));
    }));
    app.chat.flushAllPendingDeltas();
    const QList<UIMessage> messages = app.chat.messagesByDate().value(today);
    EXPECT_FALSE(app.chat.streamErrorByDate().contains(today));
    EXPECT_TRUE(assistantText(messages).startsWith(QStringLiteral("Here's a plan for today")))
        << assistantText(messages).toStdString();
    const UIMessage::ToolPart* proposal = toolPart(messages, QStringLiteral("proposeMealPlan"));
    ASSERT_EQ(proposal->state, UIMessage::ToolState::complete());
    ASSERT_TRUE(proposal->output);
    const ProposeMealPlanOutput plan = planFrom(*proposal->output);
    // Breakfast, lunch and dinner: a day without a training slot has no meal
    // before training.
    ASSERT_EQ(plan.meals.size(), 9);
    const double plannedKcal = proposal->output->toObject()
                                   .value(QStringLiteral("totals"))
                                   .toObject()
                                   .value(QStringLiteral("kcal"))
                                   .toNumber();

    // The card's save: the plan becomes today's planned entries.
    const QString callId = proposal->callId;
    app.chat.cards().commitPlan(callId, plan);
    ASSERT_TRUE(waitUntil([&] {
        return app.chat.cards().records().contains(callId) &&
               app.chat.cards().records().value(callId).status != CardActionRecord::Status::pending;
    }));
    EXPECT_EQ(app.chat.cards().records().value(callId).status, CardActionRecord::Status::done);
    ASSERT_TRUE(waitUntil([&] {
        return app.days.state() && app.days.state()->plan &&
               app.days.state()->plan->entries.size() == 9 && !app.days.isRefreshing();
    }));
    const DayState& day = *app.days.state();
    for (const DayPlanEntry& entry : day.plan->entries) {
        EXPECT_FALSE(entry.verified);
        EXPECT_TRUE(entry.amountG);
        EXPECT_FALSE(entry.food.name.isEmpty());
    }
    EXPECT_EQ(day.plan->totals.kcal, static_cast<qint64>(plannedKcal));
    EXPECT_EQ(day.totals->kcal, 0); // planned, not yet eaten

    // The turn is in the day's history: a fresh store hydrates it.
    InMemoryChatLocalCache otherCache;
    std::unique_ptr<ChatStreamingStore> other = app.freshChatStore(otherCache);
    other->setCurrentDate(today);
    other->hydrateCurrentDate();
    ASSERT_TRUE(waitUntil([&] { return other->hydratedDates().contains(today); }));
    const QList<UIMessage> restored = other->messagesByDate().value(today);
    ASSERT_EQ(restored.size(), 2);
    EXPECT_EQ(restored[0].role, UIMessage::Role::user);
    const UIMessage::ToolPart* restoredProposal =
        toolPart(restored, QStringLiteral("proposeMealPlan"));
    ASSERT_TRUE(restoredProposal);
    EXPECT_EQ(restoredProposal->callId, callId);
    EXPECT_EQ(restoredProposal->output, proposal->output);
}

} // namespace
