/*
 * Runs AuthCoordinator against a scripted backend and checks what sign-in, start-up, sign-out and
 * rename leave behind. Tests build one or more AuthWorlds, register an answer per route, perhaps
 * store a session or ask for a link, then await the coordinator's coroutine and compare its state,
 * the thrown error, the session file, the requests, the log and the analytics calls. A magic link
 * is verified only after an ask for one, and it reports failure through the state, while the code
 * and password roads throw. The helpers turn exceptions into one-line texts, so that whole tables
 * of outcomes can be compared as strings.
 */
#include "auth/AuthCoordinator.h"

#include "auth/AuthWorld.h"
#include "auth/views/SignInView.h"
#include "cache/ImageCache.h"
#include "cache/LocalCache.h"
#include "net/APIError.h"
#include "platform/ErrorDescription.h"
#include "platform/FileSystemError.h"
#include "support/Await.h"
#include "support/Gate.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

// Log lines are picked by this category, so exact counts below are not disturbed by lines logged
// under other categories.
const QString kAuthLog = QStringLiteral("com.kolvane.app.Auth");

// What a sign-in call threw, as one line: "none", "APIError.expired",
// "AuthError.transport", "PasswordSignInFailure.other".
QString thrownBy(QCoro::Task<>&& task) {
    // An exception raised inside the coroutine is kept in the task and comes out again at the
    // await, so the await has to sit within this try block.
    try {
        await(std::move(task));
        return QStringLiteral("none");
    } catch (const APIError& error) {
        QString text = QStringLiteral("APIError.") + toString(error.kind());
        // This is the one kind whose number is part of the text, as in "emailCodeInvalid(2)".
        // Other kinds give the bare name: a rate limit is "APIError.rateLimited" here, though the
        // state's description of it also shows a reset timestamp.
        if (error.kind() == APIError::Case::emailCodeInvalid)
            text += QStringLiteral("(%1)").arg(error.attemptsLeft());
        return text;
    } catch (const AuthError& error) {
        // The description brings its payload along, for example "AuthError.server(status: 401,
        // body: nil)", so the tables also pin the status and the body length.
        return QStringLiteral("AuthError.") + error.description();
    } catch (const std::exception& error) {
        // PasswordSignInFailure ends up here, as it is neither of the two types above. This
        // handler has to stay last, because a handler for a base class placed first would take the
        // derived errors too.
        return describe(error);
    }
}

// An expected text, or its beginning when it ends in "…".
void expectText(const QString& actual, const QString& expected, const std::string& where) {
    // The ellipsis is one character, so chopped(1) leaves just the required beginning.
    // "signedOut(unknown(\"decoding(…" thus accepts whatever detail the decoder adds after the
    // bracket.
    if (expected.endsWith(u'…'))
        EXPECT_TRUE(actual.startsWith(expected.chopped(1)))
            << where << ": " << actual.toStdString();
    else
        EXPECT_EQ(actual, expected) << where;
}

// Truncate replaces what the file held. A failed ASSERT in a helper returns from the helper only,
// so the calling test would run on with the file unwritten.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Builds the backend's error body. A negative attemptsLeft leaves that key out, while 0 would be
// sent. With 400, "invalid_code" and 2 the body is {"error":"invalid_code","attemptsLeft":2}.
FakeBackend::Response errorAnswer(int status, const std::string& code, int attemptsLeft = -1) {
    // The code is pasted in without escaping, so it must not hold quotes or backslashes. The
    // closing brace is added last, after the optional key.
    std::string body = R"({"error":")" + code + "\"";
    if (attemptsLeft >= 0)
        body += R"(,"attemptsLeft":)" + std::to_string(attemptsLeft);
    return FakeBackend::Response::json(status, body + "}");
}

} // namespace

// --- Outcome table -----------------------------------------------------------

struct SignInOutcome {
    // Goes into the failure messages, the only way to tell which row of the table broke.
    const char* name;
    std::function<FakeBackend::Response()> answer; // nothing: the backend cannot be reached
    QString linkState;                             // the state after a magic link
    QString codeThrown;                            // what verifyCode throws
    // Coarser than codeThrown: the same answer that gives a detailed error on the code road often
    // gives just "other" here.
    QString passwordThrown;                        // what signInWithPassword throws
    QString passwordState;                         // and the state it leaves
};

// Registers each row's answer on all three routes and takes the link, code and password roads in
// turn on one coordinator. A success is signed out before the next road starts, so each road is
// judged from a state without a user.
TEST(AuthCoordinatorTest, EveryAnswerOfTheThreeSignInRoads) {
    // The id u1 is what userBody() gives when called without an argument.
    const QString signedIn = QStringLiteral("signedIn(u1)");
    const QString signedOut = QStringLiteral("signedOut");
    // In this table the password road tells apart only a 401 (invalidCredentials) and an
    // unreachable backend (transport). Every other failure is thrown as this one.
    const QString other = QStringLiteral("PasswordSignInFailure.other");
    // Wraps a finished response in a callable that owns a copy. The field is a std::function so
    // that an empty one can stand for a backend that cannot be reached.
    const auto answer = [](FakeBackend::Response response) {
        return [response] { return response; };
    };
    // The same failure looks different per road. An APIError is thrown as it is by the code road
    // but wrapped as unknown("…") in the link's state. An answer without a usable user is the one
    // case where the password road also leaves an error in the state. Server errors show the
    // body's length and not its text: {"error":"nope"} is 16 bytes and "boom" is 4.
    const QList<SignInOutcome> outcomes = {
        {"success", answer(signInAnswer("tok-1", userBody())), signedIn, "none", "none", signedIn},
        {"no token header", answer(signInAnswer("", userBody())), "signedOut(missingAuthHeader)",
         "AuthError.missingAuthHeader", other, signedOut},
        {"no user", answer(signInAnswer("tok-1", "{}")), "signedOut(invalidCredential)",
         "AuthError.invalidCredential", other, "signedOut(invalidCredential)"},
        {"empty user id", answer(signInAnswer("tok-1", userBody(""))),
         "signedOut(invalidCredential)", "AuthError.invalidCredential", other,
         "signedOut(invalidCredential)"},
        {"body not an answer", answer(signInAnswer("tok-1", "[1]")),
         "signedOut(unknown(\"decoding(…", "AuthError.unknown(\"decoding(…", other, signedOut},
        {"wrong code", answer(errorAnswer(400, "invalid_code", 2)),
         "signedOut(unknown(\"emailCodeInvalid(attemptsLeft: 2)\"))",
         "APIError.emailCodeInvalid(2)", other, signedOut},
        {"invalid token", answer(errorAnswer(400, "invalid_token")),
         "signedOut(unknown(\"emailMagicLinkInvalidToken\"))",
         "APIError.emailMagicLinkInvalidToken", other, signedOut},
        {"already used", answer(errorAnswer(409, "already_used")),
         "signedOut(unknown(\"emailMagicLinkAlreadyUsed\"))", "APIError.emailMagicLinkAlreadyUsed",
         other, signedOut},
        {"expired", answer(errorAnswer(410, "expired")),
         "signedOut(unknown(\"emailMagicLinkExpired\"))", "APIError.emailMagicLinkExpired", other,
         signedOut},
        {"code invalidated", answer(errorAnswer(400, "code_invalidated")),
         "signedOut(unknown(\"emailCodeInvalidated\"))", "APIError.emailCodeInvalidated", other,
         signedOut},
        {"invalid email", answer(errorAnswer(400, "invalid_email")),
         "signedOut(unknown(\"emailInvalid\"))", "APIError.emailInvalid", other, signedOut},
        {"rate limited", answer(errorAnswer(429, "rate_limited")),
         "signedOut(unknown(\"rateLimited(resetTimestamp: nil)\"))", "APIError.rateLimited", other,
         signedOut},
        {"401", answer(FakeBackend::Response::json(401, "{}")),
         "signedOut(server(status: 401, body: nil))", "AuthError.server(status: 401, body: nil)",
         "PasswordSignInFailure.invalidCredentials", signedOut},
        {"500", answer(FakeBackend::Response::json(500, "boom")),
         "signedOut(server(status: 500, error: none, body: 4 bytes))",
         "AuthError.server(status: 500, error: none, body: 4 bytes)", other, signedOut},
        {"400 without a known code", answer(errorAnswer(400, "nope")),
         "signedOut(server(status: 400, error: none, body: 16 bytes))",
         "AuthError.server(status: 400, error: none, body: 16 bytes)", other, signedOut},
        {"transport",
         {},
         "signedOut(transport)",
         "AuthError.transport",
         "PasswordSignInFailure.transport",
         signedOut},
    };

    for (const SignInOutcome& outcome : outcomes) {
        const std::string name = outcome.name;
        AuthWorld world;
        // Declared before the coordinator that keeps a pointer to it, so it is destroyed after
        // that coordinator. Both live outside the branch below because auth may point at the
        // second one until the end of the pass.
        std::unique_ptr<APIClient> unreachable;
        std::unique_ptr<AuthCoordinator> offline;
        AuthCoordinator* auth = &world.auth;
        // An empty std::function converts to false, which picks the unreachable case.
        if (outcome.answer) {
            for (const std::string& path : {kLinkPath, kCodePath, kPasswordPath})
                world.backend.on("POST", path, outcome.answer());
        } else {
            // This coordinator shares the world's keychain and services, so the check of the
            // stored session at the end of the loop holds for it as well. Only its client differs.
            unreachable = world.unreachableClient();
            offline = std::make_unique<AuthCoordinator>(&world.keychain, unreachable.get(),
                                                        world.services());
            auth = offline.get();
        }

        // The offline coordinator cannot ask for a link; its verify would
        // fail on the same road as the code's.
        if (outcome.answer) {
            // Without an ask the link would be refused before any request, and the row's answer
            // would never be reached.
            world.askForLink(*auth);
            await(auth->verifyMagicLink(QStringLiteral("link-token")));
            expectText(auth->state().description(), outcome.linkState, name + " / link");
            // Left signed in, the code road would not start from a signed-out state. Failed rows
            // need no sign-out.
            if (auth->state().is(AuthState::Case::signedIn))
                await(auth->signOut());
        }

        expectText(
            thrownBy(auth->verifyCode(QStringLiteral("ada@example.com"), QStringLiteral("ABCXYZ"))),
            outcome.codeThrown, name + " / code");
        // The code road hands its error to the caller and leaves a plain signedOut. The error that
        // the failed link put in the state moments before is therefore gone too, and in the
        // unreachable row the state moves on from bootstrapping.
        EXPECT_EQ(auth->state().description(), outcome.codeThrown == "none" ? signedIn : signedOut)
            << name << " / code state";
        if (auth->state().is(AuthState::Case::signedIn))
            await(auth->signOut());

        expectText(thrownBy(auth->signInWithPassword(QStringLiteral("ada@example.com"),
                                                     QStringLiteral("pw"))),
                   outcome.passwordThrown, name + " / password");
        // Differs from the code road's state in the rows without a usable user, where signedOut
        // carries invalidCredential.
        EXPECT_EQ(auth->state().description(), outcome.passwordState) << name << " / password";
        // A failed sign-in leaves no session behind.
        if (!auth->state().is(AuthState::Case::signedIn)) {
            EXPECT_TRUE(world.storedSession().isEmpty()) << name;
        }
    }
}

// Takes a snapshot of the session file at the moment the state turns to signedIn, once for each
// road. Had the state changed before the save, the snapshot would be empty and not equal to the
// expected session.
TEST(AuthCoordinatorTest, ASignInStoresTheSessionBeforeTheStateSaysSignedIn) {
    for (const std::string& path : {kLinkPath, kCodePath, kPasswordPath}) {
        AuthWorld world;
        world.backend.on("POST", path, signInAnswer("tok-9", userBody("u9")));
        // Counts calls, so that a second clearing in one sign-in would show as well as a missing
        // one.
        int onboardingCleared = 0;
        world.auth.setClearOnboardingState([&] { ++onboardingCleared; });
        QJsonObject sessionWhenSignedIn;
        // The lambda is called directly while the signal is being emitted, so it reads the file as
        // it is at that instant and not after the coroutine has finished.
        QObject::connect(&world.auth, &AuthCoordinator::stateChanged, [&] {
            if (world.auth.state().is(AuthState::Case::signedIn))
                sessionWhenSignedIn = world.storedSession();
        });

        // Only the link road needs an earlier ask. The helper sends nothing to the backend, or the
        // request count of 1 below would not hold.
        if (path == kLinkPath)
            world.askForLink();
        if (path == kLinkPath)
            await(world.auth.verifyMagicLink(QStringLiteral("t")));
        else if (path == kCodePath)
            await(
                world.auth.verifyCode(QStringLiteral("ada@example.com"), QStringLiteral("ABCXYZ")));
        else
            await(world.auth.signInWithPassword(QStringLiteral("ada@example.com"),
                                                QStringLiteral("pw")));

        // The whole object is compared, so an extra key, such as a guest flag on a user's session,
        // would fail the test too.
        const QJsonObject expected{
            {"token", "tok-9"}, {"userId", "u9"}, {"email", "ada@example.com"}, {"name", "Ada"}};
        EXPECT_EQ(sessionWhenSignedIn, expected) << path;
        EXPECT_EQ(world.storedSession(), expected) << path;
        EXPECT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u9")));
        EXPECT_EQ(world.auth.userEmail(), QStringLiteral("ada@example.com"));
        EXPECT_EQ(world.auth.userName(), QStringLiteral("Ada"));
        EXPECT_EQ(onboardingCleared, 1) << path;
        // No bearer token on a sign-in route.
        ASSERT_EQ(world.backend.requestCount(), 1u);
        EXPECT_FALSE(world.backend.requests()[0].hasHeader("authorization"));
    }
}

// A guest session is created first, then a code fails and a link succeeds. The failed code must
// not drop the guest id, since the link request that follows still has to carry it.
TEST(AuthCoordinatorTest, VerifyRequestsCarryTheGuestSessionAndASignInForgetsIt) {
    AuthWorld world;
    world.backend.on("POST", "/api/auth/guest-session",
                     FakeBackend::Response::json(200,
                                                 R"({"sessionId":"g-1","bearerToken":"guest-tok",)"
                                                 R"("expiresAt":"2099-01-01T00:00:00Z"})"));
    world.backend.on("POST", kCodePath, errorAnswer(400, "invalid_code", 1));
    world.backend.on("POST", kLinkPath, signInAnswer("tok-1", userBody()));
    world.askForLink();
    // Has to come before bootstrap, so that start-up finds a guest session in the store and shows
    // that it does not count as a signed-in user.
    await(world.guest.ensureSession(QStringLiteral("en_US")));
    await(world.auth.bootstrap());
    ASSERT_EQ(world.auth.state(), AuthState::signedOut()); // a guest is not signed in

    EXPECT_EQ(thrownBy(world.auth.verifyCode(QStringLiteral("ada@example.com"),
                                             QStringLiteral("ABCXYZ"))),
              QStringLiteral("APIError.emailCodeInvalid(1)"));
    // The guest upgrades by link.
    await(world.auth.verifyMagicLink(QStringLiteral("link-token")));

    // The order is fixed by the calls above: [0] creates the guest session, [1] verifies the code
    // and [2] verifies the link. Asking for the link adds no request.
    const auto requests = world.backend.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(
        QJsonDocument::fromJson(requests[1].bodyBytes()).object(),
        (QJsonObject{{"email", "ada@example.com"}, {"code", "ABCXYZ"}, {"guestSessionId", "g-1"}}));
    EXPECT_EQ(QJsonDocument::fromJson(requests[2].bodyBytes()).object(),
              (QJsonObject{{"token", "link-token"}, {"guestSessionId", "g-1"}}));
    EXPECT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u1")));
    // The user's session replaced the guest's and stays; the guest ids are gone.
    EXPECT_EQ(world.storedSession().value("token"), QStringLiteral("tok-1"));
    // Both copies are checked: the id the running store reports and, on the next line, the key
    // kept in the defaults for a later launch.
    EXPECT_EQ(world.guest.sessionId(), std::nullopt);
    EXPECT_FALSE(world.defaults.contains(GuestSessionStore::sessionIdKey));

    // Without a guest session the key is left out.
    AuthWorld fresh;
    // A new world has no guest session, and its first request is the link verify, hence index 0
    // below.
    fresh.backend.on("POST", kLinkPath, signInAnswer("tok-1", userBody()));
    fresh.askForLink();
    await(fresh.auth.bootstrap());
    await(fresh.auth.verifyMagicLink(QStringLiteral("link-token")));
    EXPECT_EQ(QJsonDocument::fromJson(fresh.backend.requests()[0].bodyBytes()).object(),
              (QJsonObject{{"token", "link-token"}}));
}

// The backend accepts the sign-in but the session cannot be written. A user shown as signed in
// would be lost at the next launch, so the coordinator stays signed out and puts the keychain
// error in the state.
TEST(AuthCoordinatorTest, SaveFailureAfterAGoodAnswerLeavesTheUserSignedOut) {
    AuthWorld world;
    world.backend.on("POST", kLinkPath, signInAnswer("tok-1", userBody()));
    world.backend.on("POST", kPasswordPath, signInAnswer("tok-1", userBody()));
    // A folder where the session file belongs: it cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(world.sessionPath() + QStringLiteral("/blocked")));
    world.askForLink();
    LogCapture log;

    await(world.auth.verifyMagicLink(QStringLiteral("t")));
    // The link road throws nothing, so the state is the only place where this failure can be seen.
    EXPECT_EQ(world.auth.state(), AuthState::signedOut(AuthError::keychain()));
    EXPECT_EQ(world.auth.userEmail(), std::nullopt);

    // The caller gets the general failure, while the state keeps the keychain error that tells
    // what went wrong.
    EXPECT_EQ(thrownBy(world.auth.signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("p"))),
              QStringLiteral("PasswordSignInFailure.other"));
    EXPECT_EQ(world.auth.state(), AuthState::signedOut(AuthError::keychain()));

    const QStringList lines = log.texts(kAuthLog);
    EXPECT_TRUE(lines.filter(QStringLiteral("keychain save (email) failed: ")).size() == 1);
    EXPECT_TRUE(lines.filter(QStringLiteral("keychain save (password) failed: ")).size() == 1);
    // No sign-in event may be captured for a session that was not saved, although the backend's
    // answers were good.
    EXPECT_TRUE(world.analytics.captures.isEmpty());
}

// --- Races and the signed-in guard -------------------------------------------

TEST(AuthCoordinatorTest, AFailureThatArrivesAfterAnotherSignInSucceededIsNotApplied) {
    // The link verify hangs while the code verify succeeds; then the link
    // fails. The user stays signed in.
    for (const std::string& slowPath : {kLinkPath, kPasswordPath}) {
        // A new world for each slow road, as the first pass ends with a signed-in user who would
        // get in the way of the second.
        AuthWorld world;
        Gate gate;
        // The handler holds its answer back until the test opens the gate, which makes the order
        // of the two answers certain without any sleeping.
        world.backend.on("POST", slowPath, [&gate](const FakeBackend::Request&) {
            gate.wait();
            // A missing user gives the error that would otherwise land in the state.
            return signInAnswer("late", "{}");
        });
        world.backend.on("POST", kCodePath, signInAnswer("tok-1", userBody()));
        world.askForLink();
        await(world.auth.bootstrap());

        // Started but not awaited, so the code verify below can overtake it. The task is awaited
        // through thrownBy once the gate is open.
        QCoro::Task<> slow =
            slowPath == kLinkPath
                ? world.auth.verifyMagicLink(QStringLiteral("t"))
                : world.auth.signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("pw"));
        // Makes sure the slow request has reached the backend before the code is sent. Otherwise
        // the code could win simply by starting first, and no race would be tested.
        ASSERT_TRUE(waitUntil([&] { return world.backend.requestCount() >= 1; }));
        await(world.auth.verifyCode(QStringLiteral("ada@example.com"), QStringLiteral("ABCXYZ")));
        ASSERT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u1")));

        gate.open();
        const QString thrown = thrownBy(std::move(slow));
        // The late failure is still reported to the password road's caller. It just may not touch
        // the state or the session, which belong to the user who signed in meanwhile.
        EXPECT_EQ(thrown, slowPath == kLinkPath ? QStringLiteral("none")
                                                : QStringLiteral("PasswordSignInFailure.other"));
        EXPECT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u1"))) << slowPath;
        EXPECT_EQ(world.storedSession().value("token"), QStringLiteral("tok-1"));
    }
}

TEST(AuthCoordinatorTest, ALinkTheAppDidNotAskForIsRefusedAndTheUserIsTold) {
    // Any program can hand the app a link for another account: a signed-out
    // app verifies only a link it asked for, and asks the backend nothing
    // otherwise (no guest session id goes anywhere). The sign-in screen says
    // why nothing happened.
    AuthWorld world;
    // A guest session exists so that a refused link would have an id to send, and its absence from
    // the requests means something.
    world.backend.on("POST", "/api/auth/guest-session",
                     FakeBackend::Response::json(200,
                                                 R"({"sessionId":"g-1","bearerToken":"guest-tok",)"
                                                 R"("expiresAt":"2099-01-01T00:00:00Z"})"));
    world.backend.on("POST", kLinkPath, signInAnswer("tok-1", userBody()));
    await(world.guest.ensureSession(QStringLiteral("en_US")));
    await(world.auth.bootstrap());
    // Drops the guest-session request from the record, so that the counts of 0 below speak of the
    // links alone.
    world.backend.forgetRequests();
    LogCapture log;
    const QString refused =
        QStringLiteral("verifyMagicLink refused — no sign-in link was asked for lately");
    // The refusal shows in the state; verifyMagicLink itself returns normally.
    const AuthState told = AuthState::signedOut(AuthError::linkNotAsked());

    await(world.auth.verifyMagicLink(QStringLiteral("someone-elses")));
    EXPECT_EQ(world.auth.state(), told);
    EXPECT_EQ(SignInView::errorText(world.auth.state()),
              QStringLiteral("Link or code expired. Request a new one."));
    // The refusal happens before any request. The answer registered above would have signed the
    // app in.
    EXPECT_EQ(world.backend.requestCount(), 0u);
    EXPECT_EQ(log.texts(kAuthLog).count(refused), 1);

    // Once the user asked for one, the link signs in; after that sign-in and
    // the sign-out that follows, links are unexpected again, also for a
    // coordinator started anew.
    world.askForLink();
    await(world.auth.verifyMagicLink(QStringLiteral("mine")));
    EXPECT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u1")));
    // Signing out must not bring the earlier ask back, or the next link would be accepted.
    await(world.auth.signOut());
    world.backend.forgetRequests();
    await(world.auth.verifyMagicLink(QStringLiteral("someone-elses")));
    EXPECT_EQ(world.auth.state(), told);
    // Built over the same keychain and services, so an ask that was still stored would be found
    // here.
    AuthCoordinator restarted(&world.keychain, &world.api, world.services());
    await(restarted.bootstrap());
    await(restarted.verifyMagicLink(QStringLiteral("someone-elses")));
    EXPECT_EQ(restarted.state(), told);
    EXPECT_EQ(world.backend.requestCount(), 0u);
    // One refusal at the start, one after the sign-out and one from the restarted coordinator.
    EXPECT_EQ(log.texts(kAuthLog).count(refused), 3);
}

// The ask is stored with its address and time, and survives the coordinator that made it. The test
// moves a settable clock to just past the limit and then to just within it, using a new
// coordinator each time.
TEST(AuthCoordinatorTest, TheUsersOwnLinkWorksAfterARestartUntilItsAskIsAnHourOld) {
    AuthWorld world;
    world.backend.on("POST", kSendPath, FakeBackend::Response::json(200, "{}"));
    world.backend.on("POST", kLinkPath, signInAnswer("tok-1", userBody()));
    AuthCoordinator::Services services = world.services();
    // Replaces the clock in the services, so that the hour passes without waiting. All
    // coordinators made by restart share it.
    services.clock = &world.clock;
    // Nothing held in memory is carried over; the new coordinator knows only what the keychain and
    // the defaults have stored.
    const auto restart = [&] {
        auto coordinator = std::make_unique<AuthCoordinator>(&world.keychain, &world.api, services);
        await(coordinator->bootstrap());
        return coordinator;
    };
    {
        // The inner scope ends the asking coordinator before any other is made, as a real restart
        // would.
        const auto asking = restart();
        await(asking->sendMagicLink(QStringLiteral(" Ada@Example.com")));
    }
    EXPECT_EQ(world.defaults.stringValue(AuthCoordinator::askedEmailKey),
              QStringLiteral("ada@example.com"));
    EXPECT_EQ(world.defaults.dateValue(AuthCoordinator::askedAtKey), world.clock.now());

    // An hour and a second later the link is not verified, and the user is
    // told to ask anew.
    world.clock.advance((AuthCoordinator::askedLinkLifetimeSeconds + 1) * 1000);
    // Forgets the request that sent the link, so a count of 0 proves that the late link was not
    // sent on.
    world.backend.forgetRequests();
    const auto late = restart();
    await(late->verifyMagicLink(QStringLiteral("mine")));
    // The refusal must leave the stored ask where it is, because the clock is turned back below
    // and the same ask is used again.
    EXPECT_EQ(late->state(), AuthState::signedOut(AuthError::linkNotAsked()));
    EXPECT_EQ(world.backend.requestCount(), 0u);

    // Within the hour, the app started anew signs in with it, still only for
    // the address asked for, and forgets the ask.
    world.clock.advance(-2000);
    const auto inTime = restart();
    // Registering a route again replaces its answer. The link now belongs to an account other than
    // the one asked for.
    world.backend.on(
        "POST", kLinkPath,
        signInAnswer("their-tok", R"({"user":{"id":"u2","email":"mallory@example.com"}})"));
    await(inTime->verifyMagicLink(QStringLiteral("theirs")));
    // This refusal comes after the backend's answer, as only the answer tells whose link it is. It
    // does not use up the ask: the right link is accepted two lines on.
    EXPECT_EQ(inTime->state(), AuthState::signedOut(AuthError::otherAccount()));
    world.backend.on("POST", kLinkPath, signInAnswer("tok-1", userBody()));
    await(inTime->verifyMagicLink(QStringLiteral("mine")));
    EXPECT_EQ(inTime->state(), AuthState::signedIn(QStringLiteral("u1")));
    // The address and the time are removed together once the sign-in is done, so the same ask
    // cannot admit another link.
    EXPECT_FALSE(world.defaults.contains(AuthCoordinator::askedEmailKey));
    EXPECT_FALSE(world.defaults.contains(AuthCoordinator::askedAtKey));
}

TEST(AuthCoordinatorTest, ALinkForAnotherAccountIsRefusedAndTheGuestSessionStays) {
    // The app asked a link for Ada; a link minted for another account arrives
    // first. It must not sign the app in, nor end the guest demo.
    AuthWorld world;
    world.backend.on("POST", "/api/auth/guest-session",
                     FakeBackend::Response::json(200,
                                                 R"({"sessionId":"g-1","bearerToken":"guest-tok",)"
                                                 R"("expiresAt":"2099-01-01T00:00:00Z"})"));
    world.backend.on("POST", kSendPath, FakeBackend::Response::json(200, "{}"));
    // Puts the guest token in the session file, which the refused links below must leave
    // untouched.
    await(world.guest.ensureSession(QStringLiteral("en_US")));
    await(world.auth.bootstrap());
    // Spaces and capitals are there on purpose, since the accepted answer at the end names the
    // address in lower case.
    await(world.auth.sendMagicLink(QStringLiteral("  Ada@Example.COM ")));
    world.backend.on(
        "POST", kLinkPath,
        signInAnswer("their-tok", R"({"user":{"id":"u2","email":"mallory@example.com"}})"));
    LogCapture log;

    await(world.auth.verifyMagicLink(QStringLiteral("theirs")));
    EXPECT_EQ(world.auth.state(), AuthState::signedOut(AuthError::otherAccount()));
    EXPECT_EQ(SignInView::errorText(world.auth.state()),
              QStringLiteral("That link signs in another account. Open the link sent to the "
                             "address you entered."));
    EXPECT_EQ(world.auth.userEmail(), std::nullopt);
    // The token of the refused answer was never saved; the guest's is still in the file.
    EXPECT_EQ(world.storedSession().value("token"), QStringLiteral("guest-tok"));
    EXPECT_EQ(world.guest.sessionId(), QStringLiteral("g-1"));
    EXPECT_TRUE(world.defaults.contains(GuestSessionStore::sessionIdKey));
    // A refused link is not a sign-in, so no sign-in event is captured for it.
    EXPECT_TRUE(world.analytics.captures.isEmpty());
    const QStringList refused = log.texts(kAuthLog).filter(QStringLiteral("magic link refused"));
    ASSERT_EQ(refused.size(), 1);
    // The refusal is logged without the address of the other account.
    EXPECT_FALSE(refused.first().contains(QStringLiteral("mallory")));

    // An answer that names no address cannot show it is Ada's: refused too.
    world.backend.on("POST", kLinkPath, signInAnswer("their-tok", R"({"user":{"id":"u2"}})"));
    await(world.auth.verifyMagicLink(QStringLiteral("nameless")));
    EXPECT_EQ(world.auth.state(), AuthState::signedOut(AuthError::otherAccount()));
    EXPECT_EQ(world.storedSession().value("token"), QStringLiteral("guest-tok"));
    EXPECT_EQ(log.texts(kAuthLog).filter(QStringLiteral("magic link refused")).size(), 2);

    // The user's own link still signs in, whatever the case of its address.
    world.backend.on(
        "POST", kLinkPath,
        signInAnswer("tok-1", R"({"user":{"id":"u1","email":"ada@example.com","name":"Ada"}})"));
    // Two refusals have not used up the ask, so this link is still expected.
    await(world.auth.verifyMagicLink(QStringLiteral("mine")));
    EXPECT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u1")));
    EXPECT_EQ(world.storedSession().value("token"), QStringLiteral("tok-1"));
}

TEST(AuthCoordinatorTest, AMagicLinkIsIgnoredWhileSignedInOrAlreadyVerifying) {
    AuthWorld world;
    world.backend.on("POST", kLinkPath, signInAnswer("attacker", userBody("mallory")));
    // The values are the token, user id, email, name and guest flag, in that order. Saved before
    // bootstrap, the session is known to the store but not yet to the state.
    world.keychain.save({QStringLiteral("tok-1"), QStringLiteral("u1"), {}, {}, {}});
    world.askForLink();
    LogCapture log;

    // Before start-up has run, the stored user session already counts.
    await(world.auth.verifyMagicLink(QStringLiteral("t")));
    // The ignored link neither runs start-up on the side nor changes the state.
    EXPECT_EQ(world.auth.state(), AuthState::bootstrapping());

    await(world.auth.bootstrap());
    await(world.auth.verifyMagicLink(QStringLiteral("t")));
    EXPECT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u1")));
    // Both links were stopped before a request, even though a link had been asked for.
    EXPECT_EQ(world.backend.requestCount(), 0u);
    EXPECT_EQ(world.storedSession().value("token"), QStringLiteral("tok-1"));
    // One line from before start-up and one from after it: the stored session and the signed-in
    // state both trigger the guard.
    EXPECT_EQ(log.texts(kAuthLog).count(QStringLiteral("verifyMagicLink ignored — a user is "
                                                       "signed in")),
              2);

    // A second link during a verify is ignored; a code is not.
    AuthWorld busy;
    Gate gate;
    // Keeps the first link in flight while the second link and the code are tried.
    busy.backend.on("POST", kLinkPath, [&gate](const FakeBackend::Request&) {
        gate.wait();
        return signInAnswer("tok-1", userBody());
    });
    busy.backend.on("POST", kCodePath, errorAnswer(410, "expired"));
    busy.askForLink();
    await(busy.auth.bootstrap());
    QCoro::Task<> first = busy.auth.verifyMagicLink(QStringLiteral("first"));
    // The first verify has to be under way, or the second link would not meet a busy coordinator.
    ASSERT_TRUE(waitUntil([&] { return busy.backend.requestCount() >= 1; }));
    await(busy.auth.verifyMagicLink(QStringLiteral("second")));
    EXPECT_EQ(log.texts(kAuthLog).count(
                  QStringLiteral("verifyMagicLink ignored — Apple flow already in-flight")),
              1);
    // The code's request goes out although a link is being verified, and its failure reaches its
    // own caller.
    EXPECT_EQ(thrownBy(busy.auth.verifyCode(QStringLiteral("a@b.c"), QStringLiteral("ABCXYZ"))),
              QStringLiteral("APIError.emailMagicLinkExpired"));
    gate.open();
    await(std::move(first));
    // The first link and the code; the second link sent nothing.
    EXPECT_EQ(busy.backend.requestCount(), 2u);
    // The code's failure came first and did not cancel the pending link, whose success is still
    // applied.
    EXPECT_EQ(busy.auth.state(), AuthState::signedIn(QStringLiteral("u1")));
}

// --- Start-up ----------------------------------------------------------------

TEST(AuthCoordinatorTest, BootstrapCases) {
    // Each case prepares the session store, then gives the state that start-up must reach and
    // whether a read failure is logged.
    struct Case {
        const char* name;
        std::function<void(AuthWorld&)> prepare;
        AuthState state;
        bool logsReadFailure;
    };
    // A file that is missing or cannot be parsed means no session: plain signedOut and no log
    // line. A folder in the file's place is a failed read, so the state carries the keychain error
    // and the failure is logged.
    const QList<Case> cases = {
        {"user session",
         [](AuthWorld& world) {
             world.keychain.save({QStringLiteral("tok"),
                                  QStringLiteral("u1"),
                                  QStringLiteral("ada@example.com"),
                                  QStringLiteral("Ada"),
                                  {}});
         },
         AuthState::signedIn(QStringLiteral("u1")), false},
        {"guest session",
         [](AuthWorld& world) {
             world.keychain.save(
                 {QStringLiteral("gtok"), QStringLiteral("guest:g1"), {}, {}, true});
         },
         AuthState::signedOut(), false},
        {"no file", [](AuthWorld&) {}, AuthState::signedOut(), false},
        {"not a session", [](AuthWorld& world) { writeFile(world.sessionPath(), "{not json"); },
         AuthState::signedOut(), false},
        {"unreadable",
         [](AuthWorld& world) { QDir().mkpath(world.sessionPath() + QStringLiteral("/x")); },
         AuthState::signedOut(AuthError::keychain()), true},
    };
    for (const Case& entry : cases) {
        AuthWorld world;
        entry.prepare(world);
        // Taken before start-up, to show below that bootstrap only reads, also when the file's
        // content is of no use.
        const QJsonObject before = world.storedSession();
        LogCapture log;
        QSignalSpy changes(&world.auth, &AuthCoordinator::stateChanged);

        await(world.auth.bootstrap());

        EXPECT_EQ(world.auth.state(), entry.state) << entry.name;
        // One step from bootstrapping to the final state. A passing state in between would show up
        // as a second signal.
        EXPECT_EQ(changes.count(), 1) << entry.name;
        EXPECT_EQ(
            log.texts(kAuthLog).filter(QStringLiteral("bootstrap keychain read failed: ")).size(),
            entry.logsReadFailure ? 1 : 0)
            << entry.name;
        EXPECT_EQ(world.storedSession(), before) << entry.name << ": the file is left alone";
        EXPECT_EQ(world.backend.requestCount(), 0u) << entry.name;
    }

    // A restored user is identified, with the email set and the first sighting kept.
    AuthWorld world;
    // No name is stored, so userName must come back empty and no name may appear among the
    // analytics properties.
    world.keychain.save(
        {QStringLiteral("tok"), QStringLiteral("u1"), QStringLiteral("ada@example.com"), {}, {}});
    await(world.auth.bootstrap());
    EXPECT_EQ(world.auth.userEmail(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(world.auth.userName(), std::nullopt);
    ASSERT_EQ(world.analytics.identifies.size(), 1);
    const auto& identify = world.analytics.identifies.first();
    EXPECT_EQ(identify.distinctId, QStringLiteral("u1"));
    // Compared whole: only the email is set, without a sign-up method, because nobody signed in
    // here.
    EXPECT_EQ(identify.set, (QJsonObject{{"email", "ada@example.com"}}));
    ASSERT_TRUE(identify.setOnce);
    // The trailing Z marks the time as UTC.
    EXPECT_TRUE(identify.setOnce->value("first_seen_at").toString().endsWith(u'Z'));
    // Restoring a session identifies the user but is not counted as a sign-in.
    EXPECT_TRUE(world.analytics.captures.isEmpty());
}

// --- Sign-out ----------------------------------------------------------------

TEST(AuthCoordinatorTest, SignOutRunsEveryStepInOrderEvenWhenOneFails) {
    AuthWorld world;
    world.keychain.save({QStringLiteral("tok"),
                         QStringLiteral("u1"),
                         QStringLiteral("ada@example.com"),
                         QStringLiteral("Ada"),
                         {}});
    await(world.auth.bootstrap());

    // The steps capture this list by reference, so it has to outlive the sign-out.
    QStringList ran;
    // The handler comes first in the expected order, while the session file is still in place.
    world.auth.setOnSignOut([&ran]() -> QCoro::Task<> {
        ran << QStringLiteral("handler");
        co_return;
    });
    AuthCoordinator::SignOutSteps steps = world.auth.signOutSteps();
    // Copies the original step before the field is overwritten. Wrapping it keeps its real effect,
    // which the check of resets below relies on.
    const auto analyticsReset = steps.resetAnalytics;
    steps.resetAnalytics = [&ran, analyticsReset] {
        ran << QStringLiteral("analytics");
        analyticsReset();
    };
    // The session file cannot be removed.
    steps.deleteSession = [&ran] {
        ran << QStringLiteral("delete");
        throw FileSystemError(QStringLiteral("remove"), QStringLiteral("session-v2.json"),
                              QStringLiteral("Device or resource busy"));
    };
    steps.wipeLocalCache = [&ran, &world] {
        // The names are gone before the cache is wiped.
        EXPECT_EQ(world.auth.userEmail(), std::nullopt);
        ran << QStringLiteral("cache");
    };
    steps.clearImageCache = [&ran]() -> QCoro::Task<> {
        ran << QStringLiteral("images");
        co_return;
    };
    // Same wrapping as for analytics: the real clearing still runs, and its task is returned to be
    // awaited by the sign-out.
    const auto guestClear = steps.clearGuestSession;
    steps.clearGuestSession = [&ran, guestClear] {
        ran << QStringLiteral("guest");
        return guestClear();
    };
    // The steps were changed in a local variable, so they take effect only once they are handed
    // back.
    world.auth.setSignOutSteps(steps);
    LogCapture log;

    await(world.auth.signOut());

    // The three names after "delete" show that the exception did not end the sequence.
    EXPECT_EQ(ran, (QStringList{"handler", "analytics", "delete", "cache", "images", "guest"}));
    EXPECT_EQ(world.analytics.resets, 1);
    EXPECT_EQ(world.auth.state(), AuthState::signedOut());
    EXPECT_EQ(world.auth.userName(), std::nullopt);
    // The logged text joins the operation, the file and the reason given to FileSystemError above.
    EXPECT_EQ(log.texts(kAuthLog)
                  .filter(QStringLiteral("signOut keychain delete failed: remove "
                                         "session-v2.json: Device or resource busy"))
                  .size(),
              1);
    // The file that could not be removed holds nothing any more, so the next
    // launch finds no session.
    QFile file(world.sessionPath());
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.size(), 0);
    // Uses the same keychain, and so reads the emptied file. An empty file counts as no session
    // and not as a read error.
    AuthCoordinator nextLaunch(&world.keychain, &world.api, world.services());
    await(nextLaunch.bootstrap());
    EXPECT_EQ(nextLaunch.state(), AuthState::signedOut());
}

// Here the deletion works and the cache wipe throws a plain std::runtime_error, so the sign-out
// has to cope with errors that are not the app's own types.
TEST(AuthCoordinatorTest, AThrowingWipeStepDoesNotStopTheSignOut) {
    AuthWorld world;
    world.keychain.save({QStringLiteral("tok"), QStringLiteral("u1"), {}, {}, {}});
    await(world.auth.bootstrap());
    bool imagesCleared = false;
    AuthCoordinator::SignOutSteps steps = world.auth.signOutSteps();
    // Replaced without calling the original, so the wipe fails every time.
    steps.wipeLocalCache = [] { throw std::runtime_error("disk full"); };
    steps.clearImageCache = [&imagesCleared]() -> QCoro::Task<> {
        imagesCleared = true;
        co_return;
    };
    world.auth.setSignOutSteps(steps);
    LogCapture log;

    await(world.auth.signOut());

    EXPECT_TRUE(imagesCleared);
    EXPECT_FALSE(QFile::exists(world.sessionPath()));
    EXPECT_EQ(world.auth.state(), AuthState::signedOut());
    // The whole list is compared: the failed wipe gives one line and the other steps give none.
    EXPECT_EQ(log.texts(kAuthLog), QStringList{"signOut cache wipe failed: disk full"});
}

TEST(AuthCoordinatorTest, SignOutWithTheDefaultStepsForgetsEverythingLocal) {
    AuthWorld world;
    // Written before the store below is built, so that it starts with a guest id that the sign-out
    // has to clear.
    world.defaults.setString(GuestSessionStore::sessionIdKey, QStringLiteral("g-1"));
    GuestSessionStore guest(&world.api, &world.keychain, &world.defaults);
    // The services are the guest store, analytics, local cache and image cache. No steps are
    // replaced, so the default ones must reach all four as well as the session file.
    AuthCoordinator auth(&world.keychain, &world.api,
                         {&guest, &world.analytics, &world.cache, &world.images});
    world.keychain.save({QStringLiteral("tok"), QStringLiteral("u1"), {}, {}, {}});
    world.cache.setLastSeenMessageId(QStringLiteral("m-1"), QStringLiteral("2025-03-08"));
    const QString imageKey = ImageCache::keyForData("jpeg");
    await(world.images.write("jpeg", imageKey));
    // Confirms that the image is really there, as its absence after the sign-out would otherwise
    // prove nothing.
    ASSERT_TRUE(QFile::exists(world.images.filePath(imageKey)));
    await(auth.bootstrap());
    LogCapture log;

    await(auth.signOut());

    EXPECT_FALSE(QFile::exists(world.sessionPath()));
    EXPECT_EQ(world.cache.lastSeenMessageId(QStringLiteral("2025-03-08")), std::nullopt);
    EXPECT_FALSE(QFile::exists(world.images.filePath(imageKey)));
    EXPECT_EQ(guest.sessionId(), std::nullopt);
    EXPECT_EQ(world.analytics.resets, 1);
    EXPECT_EQ(auth.state(), AuthState::signedOut());
    // Signing out again, with no file left, is quiet.
    await(auth.signOut());
    // Covers both sign-outs: a session file that is already gone is no failure and logs nothing.
    EXPECT_TRUE(log.texts(kAuthLog).isEmpty());
}

// The same call is made while bootstrapping, while signed out and while signed in. Only the last
// may run the sign-out, which the handler's counter shows.
TEST(AuthCoordinatorTest, DayStateUnauthorizedSignsOutOnlyASignedInUser) {
    AuthWorld world;
    int handled = 0;
    world.auth.setOnSignOut([&handled]() -> QCoro::Task<> {
        ++handled;
        co_return;
    });
    LogCapture log;

    await(world.auth.handleDayStateUnauthorized()); // bootstrapping
    EXPECT_EQ(world.auth.state(), AuthState::bootstrapping());
    await(world.auth.bootstrap());
    await(world.auth.handleDayStateUnauthorized()); // signed out
    EXPECT_EQ(handled, 0);

    // The session is stored after the first start-up, so bootstrap is run again on the same
    // coordinator to pick it up.
    world.keychain.save({QStringLiteral("tok"), QStringLiteral("u1"), {}, {}, {}});
    await(world.auth.bootstrap());
    await(world.auth.handleDayStateUnauthorized());
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(world.auth.state(), AuthState::signedOut());
    EXPECT_FALSE(QFile::exists(world.sessionPath()));
    // One line in all, so the two ignored calls logged nothing and the sign-out itself had no
    // failure.
    EXPECT_EQ(log.texts(kAuthLog),
              QStringList{"day-state 401 on optimistic session — signing out"});
}

// --- Name, link request, analytics -------------------------------------------

TEST(AuthCoordinatorTest, UpdateNameSavesTheTrimmedNameOrNone) {
    AuthWorld world;
    world.backend.on("POST", "/api/auth/update-user", FakeBackend::Response::json(200, "{}"));
    world.keychain.save({QStringLiteral("tok"),
                         QStringLiteral("u1"),
                         QStringLiteral("ada@example.com"),
                         QStringLiteral("Ada"),
                         {}});
    // Loads the stored user into the coordinator, including the name that the updates below
    // replace.
    await(world.auth.bootstrap());

    // The spaces and the line break are trimmed, so "Ada L." is kept both in memory and in the
    // file.
    await(world.auth.updateName(QStringLiteral("  Ada L.\n")));
    EXPECT_EQ(world.auth.userName(), QStringLiteral("Ada L."));
    EXPECT_EQ(world.storedSession().value("name"), QStringLiteral("Ada L."));

    // Only spaces remain, which means no name: the server is sent an empty string, while locally
    // the key is removed. The token beside it must survive the rewrite.
    await(world.auth.updateName(QStringLiteral("   ")));
    EXPECT_EQ(world.auth.userName(), std::nullopt);
    EXPECT_FALSE(world.storedSession().contains("name"));
    EXPECT_EQ(world.storedSession().value("token"), QStringLiteral("tok"));

    const auto requests = world.backend.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].bodyBytes(), QByteArray(R"({"name":""})"));
    EXPECT_EQ(requests[1].header("authorization"), "Bearer tok");

    // Saved on the server, but meanwhile the local session went away.
    const QString path = world.sessionPath();
    // Removes the file while the request is being answered. The server then reports success, so
    // the error can only come from updating the local session.
    world.backend.on("POST", "/api/auth/update-user", [path](const FakeBackend::Request&) {
        QFile::remove(path);
        return FakeBackend::Response::json(200, "{}");
    });
    EXPECT_EQ(thrownBy(world.auth.updateName(QStringLiteral("Bea"))),
              QStringLiteral("AuthError.keychain"));
    // Still without a name, as before the call: "Bea" is not taken over when the local save fails.
    EXPECT_EQ(world.auth.userName(), std::nullopt);
}

TEST(AuthCoordinatorTest, SendMagicLinkPostsTheAddressAndThrowsFailuresUnchanged) {
    AuthWorld world;
    // The body of a good answer is not parsed, so the 200 alone counts as success.
    world.backend.on("POST", kSendPath, FakeBackend::Response::json(200, "not even json"));
    await(world.auth.sendMagicLink(QStringLiteral("ada@example.com")));
    ASSERT_EQ(world.backend.requestCount(), 1u);
    const auto request = world.backend.requests()[0];
    EXPECT_EQ(request.bodyBytes(), QByteArray(R"({"email":"ada@example.com"})"));
    EXPECT_FALSE(request.hasHeader("authorization"));
    // Bootstrap has not run, and asking for a link does not move the state by itself.
    EXPECT_EQ(world.auth.state(), AuthState::bootstrapping());

    world.backend.on("POST", kSendPath, errorAnswer(429, "rate_limited"));
    // The APIError arrives as it is, neither wrapped in an AuthError nor written to the state.
    EXPECT_EQ(thrownBy(world.auth.sendMagicLink(QStringLiteral("ada@example.com"))),
              QStringLiteral("APIError.rateLimited"));
}

TEST(AuthCoordinatorTest, ASignInIsReportedAsSignUpOnlyForAUserCreatedJustNow) {
    // Read once, so that all the cases are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        QString createdAt; // empty: absent
        bool signedUp;
    };
    // A creation time within two minutes counts as a sign-up, also when it lies ahead of the local
    // clock: 60 seconds ago and 60 seconds ahead both do, 180 seconds ago does not. A time without
    // a zone, an unreadable one or none at all falls back to a plain sign-in.
    const QList<Case> cases = {
        // Margins of a minute either side of the two-minute rule, so that a
        // slow run does not move a case across it.
        {now.addSecs(-60).toString(Qt::ISODateWithMs), true},
        {now.addSecs(-60).toString(Qt::ISODate), true},
        {now.addSecs(60).toString(Qt::ISODate), true},
        {now.addSecs(-180).toString(Qt::ISODateWithMs), false},
        {now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), false}, // no zone
        {QStringLiteral("yesterday"), false},
        {QString(), false},
    };
    for (const Case& entry : cases) {
        AuthWorld world;
        // Starts with a comma because it is added behind the other keys of the user object. An
        // empty string leaves the key out altogether.
        const std::string more = entry.createdAt.isEmpty()
                                     ? std::string()
                                     : R"(,"createdAt":")" + entry.createdAt.toStdString() + "\"";
        world.backend.on("POST", kPasswordPath, signInAnswer("tok", userBody("u1", more)));
        await(world.auth.signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("pw")));

        ASSERT_EQ(world.analytics.captures.size(), 1) << entry.createdAt.toStdString();
        const auto& capture = world.analytics.captures.first();
        EXPECT_EQ(capture.event, entry.signedUp ? QStringLiteral("user_signed_up")
                                                : QStringLiteral("user_signed_in"))
            << entry.createdAt.toStdString();
        EXPECT_EQ(capture.properties, (QJsonObject{{"signup_method", "magic_link"}}));
        ASSERT_EQ(world.analytics.identifies.size(), 1);
        const auto& identify = world.analytics.identifies.first();
        EXPECT_EQ(identify.distinctId, QStringLiteral("u1"));
        ASSERT_TRUE(identify.set);
        EXPECT_EQ(identify.set->value("signup_method"), QStringLiteral("magic_link"));
        EXPECT_EQ(identify.set->value("email"), QStringLiteral("ada@example.com"));
        // The sign-up time is set only for a new user, so a later sign-in does not send it.
        EXPECT_EQ(identify.set->contains("signed_up_at"), entry.signedUp);
        ASSERT_TRUE(identify.setOnce);
        EXPECT_TRUE(identify.setOnce->contains("first_seen_at"));
        // The user is identified before the event is captured, so that the event belongs to that
        // user.
        EXPECT_EQ(world.analytics.calls.first(), QStringLiteral("identify"));
    }
}
