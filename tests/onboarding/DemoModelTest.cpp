/*
 * Runs the onboarding demo against a scripted local backend and checks how it starts, chats and
 * hands control back to the funnel. The fixture builds the app's services on that backend, and
 * makeDemo() ties the three exits to counters, so a test reads an exit as a number. Answers must
 * be registered before the call that triggers the request: the guest session before started(), the
 * chat stream before send(). Requests run asynchronously, so tests wait for a condition before
 * checking its effects, and wait a short fixed time where nothing is supposed to happen.
 */
#include "onboarding/DemoModel.h"

#include "app/AppServices.h"
#include "app/state/AppStore.h"
#include "auth/AuthCoordinator.h"
#include "chat/ChatBubbleActions.h"
#include "chat/ChatStreamingStore.h"
#include "chat/tools/ProposeMealPlanOutput.h"
#include "day/DayStateStore.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "onboarding/OnboardingScreens.h"
#include "platform/Haptics.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each frame becomes one event: a "data: " line closed by an empty line. The JSON must be compact,
// because the line breaks of the indented form would split the event. The [DONE] line ends the
// stream.
QByteArray sse(const QList<QJsonObject>& frames) {
    QByteArray body;
    for (const QJsonObject& frame : frames)
        body += "data: " + QJsonDocument(frame).toJson(QJsonDocument::Compact) + "\n\n";
    return body + "data: [DONE]\n\n";
}

// The fields are taken by value, so the type is added to a copy. A "type" already among them would
// be overwritten.
QJsonObject frame(const char* type, QJsonObject fields = {}) {
    fields.insert(QStringLiteral("type"), QString::fromLatin1(type));
    return fields;
}

// A turn that starts (and, when `completes`, finishes) one tool call.
QByteArray toolTurn(const QString& tool, bool completes) {
    // Counts over the whole test run, so two turns never share a message id. The numbers depend on
    // which tests ran before, so no test should compare them.
    static int turn = 0;
    QList<QJsonObject> frames{
        frame("start", {{QStringLiteral("messageId"), QStringLiteral("A%1").arg(++turn)}}),
        frame("tool-input-start", {{QStringLiteral("toolCallId"), QStringLiteral("c1")},
                                   {QStringLiteral("toolName"), tool}}),
    };
    if (completes)
        frames.append(
            frame("tool-output-available",
                  {{QStringLiteral("toolCallId"), QStringLiteral("c1")},
                   {QStringLiteral("output"), QJsonObject{{QStringLiteral("ok"), true}}}}));
    frames.append(frame("finish"));
    return sse(frames);
}

// The app's own services against the fake backend, and a demo built by the
// funnel's factory, counting the three ways out.
class DemoModelTest : public ::testing::Test {
protected:
    // These are the answers for a user without history or day data. A test that needs something
    // else registers the same route again. The haptics record is shared by the process, so taps
    // from an earlier test are cleared.
    void SetUp() override {
        backend.on("GET", "/api/chat/threads",
                   FakeBackend::Response::json(200, R"({"threads":[]})"));
        backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
        services = std::make_unique<AppServices>(backend.baseUrl());
        Haptics::clearRecorded();
    }

    void guestSessionAnswers(FakeBackend::Response response) {
        backend.on("POST", "/api/auth/guest-session", std::move(response));
    }
    // The expiry lies far ahead, so the guest session is still valid whenever the tests run.
    static FakeBackend::Response minted() {
        return FakeBackend::Response::json(
            200,
            R"({"sessionId":"g-1","bearerToken":"guest-tok","expiresAt":"2099-01-01T00:00:00Z"})");
    }
    // The whole stream is sent as one body, and the answer stays in place for later sends until
    // this is called again.
    void answerChat(const QByteArray& body) {
        FakeBackend::Response response;
        response.status = 200;
        response.headers = {{"Content-Type", "text/event-stream"}};
        response.body = body.toStdString();
        backend.on("POST", "/api/chat", response);
    }
    // Adds 1 for each request whose method and path match exactly. The total covers the whole
    // test, so a check after a second action has to expect the sum, not the increase.
    std::size_t count(const std::string& method, const std::string& path) const {
        std::size_t n = 0;
        for (const FakeBackend::Request& request : backend.requests())
            n += request.method == method && request.path == path;
        return n;
    }

    // The callbacks hold the fixture's this pointer, so a demo must not outlive the test. Their
    // order is continue, skip, commit.
    std::unique_ptr<DemoModel> makeDemo() {
        return services->onboardingScreens().makeDemo(
            {[this] { ++continued; }, [this] { ++skipped; }, [this] { ++commitIntents; }});
    }
    // Waits until the start is over, not until it has worked; a failed start passes too. An ASSERT
    // here only leaves this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void started(DemoModel& demo) {
        demo.bootstrap();
        ASSERT_TRUE(waitUntil([&] { return !demo.bootstrapping(); }));
    }
    // A turn is over only when both signs are gone: the request in flight and the day being
    // streamed.
    bool turnEnded(DemoModel& demo) {
        return waitUntil([&] { return !demo.chat().inFlight() && !demo.chat().streamingDate(); });
    }

    // The order matters: members are destroyed in reverse, so the services go down while the
    // backend and the sandbox still exist.
    AppDataSandbox sandbox;
    FakeBackend backend;
    std::unique_ptr<AppServices> services;
    int continued = 0;
    int skipped = 0;
    int commitIntents = 0;
};

TEST_F(DemoModelTest, StartsOneGuestSessionPerScreenLoadsTheDayAndGreetsLocally) {
    guestSessionAnswers(minted());
    auto demo = makeDemo();
    EXPECT_EQ(demo->phase(), DemoModel::Phase::starting);
    // Called twice before the first start can finish, once more inside started() and once after
    // it. All of them together may mint a single session.
    demo->bootstrap();
    demo->bootstrap();
    ASSERT_NO_FATAL_FAILURE(started(*demo));
    demo->bootstrap();
    EXPECT_EQ(demo->phase(), DemoModel::Phase::chatting);
    EXPECT_EQ(count("POST", "/api/auth/guest-session"), 1u);
    EXPECT_TRUE(waitUntil([&] { return count("GET", "/api/chat/day-state") == 1; }));
    // The token from the answer has to be in the keychain by now, since the chat is meant to go on
    // as this guest.
    const std::optional<SessionPayload> session = services->keychain().load();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->token, QStringLiteral("guest-tok"));

    // The history of the day loads empty: the greeting, never sent.
    demo->chat().hydrateCurrentDate();
    ASSERT_TRUE(waitUntil([&] { return !demo->chat().currentMessages().isEmpty(); }));
    const QList<UIMessage> messages = demo->chat().currentMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().role, UIMessage::Role::assistant);
    // asText() gives a pointer, null for a part that is not text. The ASSERT protects the next
    // line, which follows it.
    ASSERT_NE(messages.first().parts.first().asText(), nullptr);
    EXPECT_EQ(messages.first().parts.first().asText()->text, DemoModel::greeting);
    EXPECT_EQ(count("POST", "/api/chat"), 0u);

    // A second screen gets stores of its own.
    auto second = makeDemo();
    EXPECT_NE(&second->chat(), &demo->chat());
    EXPECT_NE(&second->dayState(), &demo->dayState());
    EXPECT_TRUE(second->chat().currentMessages().isEmpty());
}

TEST_F(DemoModelTest, AStartThatFailsShowsItsReasonAndContinueSkips) {
    // The last field is only the start of the log line, because the text after "failed: " is not
    // fixed here.
    struct Case {
        const char* name;
        FakeBackend::Response answer;
        QString message;
        QString logged;
    };
    const Case cases[] = {
        {"rate limited", FakeBackend::Response::json(429, R"({"error":"rate_limited"})"),
         DemoModel::busyMessage,
         QStringLiteral("guest-session 429 rate_limited \u2014 skipping demo")},
        {"server", FakeBackend::Response::json(500, "{}"), DemoModel::failedMessage,
         QStringLiteral("guest-session failed: ")},
    };
    for (const Case& entry : cases) {
        guestSessionAnswers(entry.answer);
        // All cases share one fixture, so the counters are reset for each; otherwise the second
        // case would see two skips.
        continued = skipped = 0;
        LogCapture logs;
        auto demo = makeDemo();
        ASSERT_NO_FATAL_FAILURE(started(*demo));
        EXPECT_EQ(demo->phase(), DemoModel::Phase::failed) << entry.name;
        EXPECT_EQ(demo->bootstrapError(), entry.message) << entry.name;
        const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.Demo"));
        ASSERT_EQ(lines.size(), 1) << entry.name;
        EXPECT_TRUE(lines.first().startsWith(entry.logged)) << lines.first().toStdString();
        // Drops whatever the failed start may have recorded, so the check below sees the tap
        // alone.
        Haptics::clearRecorded();
        // The button says Continue but takes the skip exit: without a demo there is nothing to
        // continue from.
        demo->errorContinueTapped();
        EXPECT_EQ(skipped, 1) << entry.name;
        EXPECT_EQ(continued, 0) << entry.name;
        EXPECT_TRUE(Haptics::recorded().isEmpty()) << "the failure's Continue gives no haptic";
        // No day is loaded for a demo that did not start.
        EXPECT_FALSE(demo->dayState().loadedDate().has_value()) << entry.name;
    }
}

TEST_F(DemoModelTest, ASignedInUsersSessionIsNeverReplacedByAGuests) {
    guestSessionAnswers(minted());
    backend.on("GET", "/api/auth/native-session",
               FakeBackend::Response::json(200, R"({"user":{"id":"u1","email":"a@b.c"}})"));
    // The session must be stored before the auth bootstrap, which turns it into the signed-in
    // state that the next ASSERT requires.
    services->keychain().save(SessionPayload{QStringLiteral("user-tok"), QStringLiteral("u1"),
                                             std::nullopt, std::nullopt, std::nullopt});
    await(services->auth().bootstrap());
    ASSERT_TRUE(services->auth().state().is(AuthState::Case::signedIn));

    auto demo = makeDemo();
    // The start ends in failure here, and started() still succeeds because it only waits for the
    // end.
    ASSERT_NO_FATAL_FAILURE(started(*demo));
    EXPECT_EQ(demo->bootstrapError(), DemoModel::failedMessage);
    // The demo gives up before any request, so no guest token exists that could overwrite the
    // user's.
    EXPECT_EQ(count("POST", "/api/auth/guest-session"), 0u);
    EXPECT_EQ(services->keychain().load()->token, QStringLiteral("user-tok"));
}

TEST_F(DemoModelTest, TheBannerContinuesAndSkipSkipsWithALightTap) {
    // No start is needed: both exits work on a demo that was never bootstrapped.
    auto demo = makeDemo();
    demo->bannerTapped();
    demo->skipTapped();
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(Haptics::recorded(),
              (QStringList{QStringLiteral("impact.light"), QStringLiteral("impact.light")}));
}

TEST_F(DemoModelTest, TheHeadersSheetRequestsDoNotOutliveTheDemo) {
    AppStore& app = services->appStore();
    auto demo = makeDemo();
    // Each flag is set to true and read back as false without waiting, so the live demo withdraws
    // the request within the setter's call.
    app.setWeightSheetOpen(true);
    app.setTrainingSheetOpen(true);
    app.setTargetsSheetOpen(true);
    EXPECT_FALSE(app.weightSheetOpen());
    EXPECT_FALSE(app.trainingSheetOpen());
    EXPECT_FALSE(app.targetsSheetOpen());

    // Once the demo is gone the shell's own requests stand.
    demo.reset();
    app.setWeightSheetOpen(true);
    EXPECT_TRUE(app.weightSheetOpen());
}

TEST_F(DemoModelTest, KeepingAMealPlanStopsTheTurnAndHandsOverOnce) {
    guestSessionAnswers(minted());
    auto demo = makeDemo();
    ASSERT_NO_FATAL_FAILURE(started(*demo));

    // The counter-example: another commit tool runs to its end and must not trigger the exit.
    answerChat(toolTurn(QStringLiteral("commitRecipe"), true));
    demo->chat().send(QStringLiteral("save the recipe"), {});
    ASSERT_TRUE(turnEnded(*demo));
    EXPECT_EQ(commitIntents, 0);

    // This stream does contain the tool's output. So when the tool is not among the completed ones
    // below, the turn was cut short; it is not that the answer lacked the result.
    answerChat(toolTurn(QStringLiteral("commitMealPlan"), true));
    demo->chat().send(QStringLiteral("commit plan"), {});
    ASSERT_TRUE(turnEnded(*demo));
    EXPECT_EQ(commitIntents, 1);
    // Stopped at the tool's start: it never completed in this turn.
    EXPECT_FALSE(demo->chat().lastTurnCompletedTools().contains(QStringLiteral("commitMealPlan")));

    // The Commit buttons of a plan card hand over too, and commit nothing.
    std::unique_ptr<ChatScreenModel> screen = demo->makeChatScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isStandalone());
    // The count is taken before the two taps, and the short wait afterwards gives a wrongly sent
    // request time to arrive. Each tap adds one exit: 1 + 2 = 3.
    const std::size_t requestsBefore = backend.requests().size();
    screen->bubbles().commitPlan(QStringLiteral("c9"), ProposeMealPlanOutput{});
    screen->bubbles().commitAndEat(QStringLiteral("c9"), ProposeMealPlanOutput{});
    EXPECT_EQ(commitIntents, 3);
    QTest::qWait(50);
    EXPECT_EQ(backend.requests().size(), requestsBefore) << "nothing committed";
}

TEST_F(DemoModelTest, ATurnReloadsTheDayOnlyForToolsInTheReloadSet) {
    guestSessionAnswers(minted());
    auto demo = makeDemo();
    ASSERT_NO_FATAL_FAILURE(started(*demo));
    // The first load must have been stored before counting starts, or it could be mistaken for a
    // reload caused by a turn.
    ASSERT_TRUE(waitUntil([&] { return demo->dayState().state().has_value(); }));
    const auto dayLoads = [&] { return count("GET", "/api/chat/day-state"); };
    ASSERT_EQ(dayLoads(), 1u);

    // No day list: the built-in set, which holds addMealEntries.
    answerChat(toolTurn(QStringLiteral("addMealEntries"), true));
    demo->chat().send(QStringLiteral("log 2 eggs"), {});
    ASSERT_TRUE(turnEnded(*demo));
    EXPECT_TRUE(waitUntil([&] { return dayLoads() == 2u; }));

    // A turn that completes a tool as well, so the only difference from the one before is the
    // tool's name.
    answerChat(toolTurn(QStringLiteral("getMacroTargets"), true));
    demo->chat().send(QStringLiteral("targets?"), {});
    ASSERT_TRUE(turnEnded(*demo));
    QTest::qWait(50);
    EXPECT_EQ(dayLoads(), 2u) << "a tool outside the set";

    // A day whose list is present but empty is never reloaded.
    backend.on("GET", "/api/chat/day-state",
               FakeBackend::Response::json(200, R"({"refreshOnToolCalls":[]})"));
    demo->dayState().load(services->appStore().currentDate());
    // The request is counted before its answer is stored. Waiting for the count alone could start
    // the turn while the old day, without a list, still applies.
    ASSERT_TRUE(waitUntil([&] { return dayLoads() == 3u && !demo->dayState().isRefreshing(); }));
    // The same tool that caused a reload earlier. The count stays at 3, so an empty list replaces
    // the built-in set instead of falling back to it.
    answerChat(toolTurn(QStringLiteral("addMealEntries"), true));
    demo->chat().send(QStringLiteral("log 2 eggs"), {});
    ASSERT_TRUE(turnEnded(*demo));
    QTest::qWait(50);
    EXPECT_EQ(dayLoads(), 3u);
}

TEST_F(DemoModelTest, OnlyARefusedGuestTokenOnTheShownDayLeavesTheDemo) {
    // The demo is never started; the errors are placed straight into the chat store, and the
    // counters are checked at once.
    auto demo = makeDemo();
    ChatStreamingStore& chat = demo->chat();
    const QString today = chat.currentDate();
    const QString other = QStringLiteral("2001-01-01");
    LogCapture logs;

    chat.setStreamErrorByDate({{other, ChatStreamError::unauthorized()}});
    EXPECT_EQ(continued, 0) << "another day";
    // Each of these lands on the shown day, so only the kind of error can keep the demo open.
    for (const ChatStreamError& error :
         {ChatStreamError::server(500, std::nullopt),
          ChatStreamError::transport(QStringLiteral("x")),
          ChatStreamError::decoding(QStringLiteral("x")),
          ChatStreamError::protocolError(QStringLiteral("x")), ChatStreamError::canceled()})
        chat.setStreamErrorByDate({{today, error}});
    EXPECT_EQ(continued, 0) << "other failures";

    chat.setStreamErrorByDate({{today, ChatStreamError::unauthorized()}});
    // The map changes because another day is added, but the shown day's error is the same as
    // before. The exit must fire on a new refusal, not on each change of the map.
    chat.setStreamErrorByDate(
        {{today, ChatStreamError::unauthorized()}, {other, ChatStreamError::unauthorized()}});
    EXPECT_EQ(continued, 1) << "the same error staying in place";
    chat.setHydrationErrorByDate({{today, ChatStreamError::unauthorized()}});
    EXPECT_EQ(continued, 2) << "the history's refusal counts on its own";
    // Two exits, two lines: the repeated error logged nothing either, and the two sources have
    // different texts.
    EXPECT_EQ(logs.texts(QStringLiteral("com.kolvane.app.Demo")),
              (QStringList{QStringLiteral("demo escalation: unauthorized"),
                           QStringLiteral("demo hydration escalation: unauthorized")}));
}

} // namespace
