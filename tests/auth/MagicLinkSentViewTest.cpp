/*
 * Follows the screen shown after a link was sent, from typing the code to being signed in. Typed
 * text is reduced to a raw code, which the model keeps and the field shows with a hyphen. Checking
 * posts that code and resending posts the address again; a failure of either becomes a pill. The
 * countdown is worked out from the world's manual clock when the model ticks, so tests move the
 * clock first and tick afterwards. Haptics are recorded in one shared list, which has to be
 * cleared before the step being measured.
 */
#include "auth/views/MagicLinkSentView.h"

#include "auth/AuthWorld.h"
#include "auth/MagicLinkSentModel.h"
#include "auth/views/SignInPill.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInTextField.h"
#include "net/APIError.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

using Pill = MagicLinkSentModel::Pill;

// The screen as the sign-in flow builds it, with the routes it asked for.
struct CodeScreen {
    // The screen comes from AuthScreens, so the test uses the same wiring as the sign-in flow. The
    // model belongs to the view and is reached through it.
    explicit CodeScreen(AuthWorld& world)
        : view(world.screens.magicLinkSent(QStringLiteral("ada@example.com")))
        , model(view.model()) {
        // The lambda keeps this, so a CodeScreen has to stay where it was built.
        QObject::connect(&model, &MagicLinkSentModel::routeRequested,
                         [this](std::optional<AuthRoute> next) { routes.append(next); });
    }

    // The order matters: routes has to outlive the view whose model appends to it, and model can
    // be bound only once view exists.
    QList<std::optional<AuthRoute>> routes;
    MagicLinkSentView view;
    MagicLinkSentModel& model;
};

// The body carries attemptsLeft whatever the code is. With "invalid_code" it becomes the 2 in the
// pill; with "expired" it has no effect.
FakeBackend::Response errorAnswer(int status, const std::string& code) {
    return FakeBackend::Response::json(status, R"({"error":")" + code + R"(","attemptsLeft":2})");
}

} // namespace

// Letters are raised to capitals, characters outside the alphabet dropped, and only then are the
// first six kept. "abc-xyz" has seven characters and still gives all of ABCXYZ; "a1b2c3" loses the
// 1 and gives AB2C3, shown as AB2-C3.
TEST(MagicLinkSentViewTest, TheCodeIsSanitisedAndShownWithAHyphen) {
    struct Case {
        QString typed;
        QString raw;
        QString shown;
    };
    // The hyphen appears with the fourth character, so three stand without one.
    const QList<Case> cases = {
        {"abc", "ABC", "ABC"},
        {"abcd", "ABCD", "ABC-D"},
        {"abc-xyz", "ABCXYZ", "ABC-XYZ"},
        {"ABC XYZ", "ABCXYZ", "ABC-XYZ"},
        {"abcxyzw", "ABCXYZ", "ABC-XYZ"}, // the first six are kept
        {"IO01 -", "", ""},               // outside the alphabet
        {"a1b2c3", "AB2C3", "AB2-C3"},
        {"ABC-D", "ABCD", "ABC-D"}, // the shown hyphen is not part of the code
        {"ÄBC", "BC", "BC"},
        {"", "", ""},
    };
    for (const Case& entry : cases) {
        const QString raw = MagicLinkSentModel::sanitizedCode(entry.typed);
        EXPECT_EQ(raw, entry.raw) << entry.typed.toStdString();
        EXPECT_EQ(MagicLinkSentModel::displayedCode(raw), entry.shown) << entry.typed.toStdString();
    }
    // The 36 letters and digits less the four refused above, I, O, 0 and 1, make 32.
    EXPECT_EQ(MagicLinkSentModel::codeAlphabet.size(), 32);
}

// The headline wraps into lines of even length at any width the window
// gives it: never "We sent a link and a" over a lone "code".
TEST(MagicLinkSentViewTest, TheHeadlineBreaksIntoEvenLines) {
    AuthWorld world;
    CodeScreen screen(world);
    for (const int width : {320, 360, 420, 800}) {
        screen.view.resize(width, 700);
        screen.view.show();
        // The resize has to reach the label first, because its width is read below.
        QApplication::processEvents();
        auto* headline = screen.view.findChild<PulseLabel*>(QStringLiteral("signInHeadline"));
        ASSERT_NE(headline, nullptr);
        EXPECT_EQ(headline->text(), QStringLiteral("We sent a link and a code"));
        EXPECT_TRUE(headline->balancedLines());
        const QStringList lines =
            PulseLabel::balancedLines(headline->text(), headline->font(), headline->width());
        // The headline has seven words. Four over three passes, six over one fails, and three
        // lines cannot pass, as they would need nine words. A single line is accepted as it is.
        for (const QString& line : lines)
            EXPECT_GE(line.trimmed().split(u' ').size(), lines.size() > 1 ? 3 : 1)
                << width << ": " << lines.join(u'/').toStdString();
    }
}

TEST(MagicLinkSentViewTest, EditingTheFieldKeepsTheRawCodeAndTellsAFullOne) {
    AuthWorld world;
    CodeScreen screen(world);
    MagicLinkSentView& view = screen.view;
    view.show();
    Haptics::clearRecorded();

    QTest::keyClicks(view.codeField(), QStringLiteral("abc"));
    EXPECT_EQ(screen.model.fields().rawCode, QStringLiteral("ABC"));
    // The fourth character makes the field rewrite its own text with the hyphen.
    QTest::keyClicks(view.codeField(), QStringLiteral("d"));
    EXPECT_EQ(view.codeField()->text(), QStringLiteral("ABC-D"));
    // None of these four characters belongs to the alphabet, so the code stays at four and no
    // haptic is played.
    QTest::keyClicks(view.codeField(), QStringLiteral("i0 -"));
    EXPECT_EQ(screen.model.fields().rawCode, QStringLiteral("ABCD"));
    EXPECT_TRUE(Haptics::recorded().isEmpty());
    // The letters arrive one by one at the cursor, so the result also shows that the cursor stays
    // at the end when the text is rewritten.
    QTest::keyClicks(view.codeField(), QStringLiteral("ef"));
    EXPECT_EQ(screen.model.fields().rawCode, QStringLiteral("ABCDEF"));
    EXPECT_EQ(Haptics::recorded(), QStringList{"selection"});
    // A seventh character changes nothing but tells the full code again.
    QTest::keyClicks(view.codeField(), QStringLiteral("g"));
    EXPECT_EQ(view.codeField()->text(), QStringLiteral("ABC-DEF"));
    EXPECT_EQ(Haptics::recorded(), (QStringList{"selection", "selection"}));

    // Deleting the shown hyphen leaves the code as it is.
    view.codeField()->setCursorPosition(4);
    // Position 4 is just behind the hyphen in ABC-DEF. Backspace leaves ABCDEF, which is the same
    // raw code, so the hyphen is put back.
    QTest::keyClick(view.codeField(), Qt::Key_Backspace);
    EXPECT_EQ(screen.model.fields().rawCode, QStringLiteral("ABCDEF"));
    EXPECT_EQ(view.codeField()->text(), QStringLiteral("ABC-DEF"));

    // A paste into the empty field.
    view.codeField()->clear();
    // Cleared after the field was emptied, so that only the paste is measured.
    Haptics::clearRecorded();
    // The whole text arrives as one edit, so a full code is told once and not once per character.
    screen.model.editCode(QStringLiteral("abc-xyz"));
    EXPECT_EQ(screen.model.fields().rawCode, QStringLiteral("ABCXYZ"));
    EXPECT_EQ(view.codeField()->text(), QStringLiteral("ABC-XYZ"));
    EXPECT_EQ(Haptics::recorded(), QStringList{"selection"});

    EXPECT_EQ(view.codeField()->accessibleName(), QStringLiteral("Sign in code"));
    EXPECT_EQ(view.codeField()->accessibleDescription(),
              QStringLiteral("Enter the 6 character code from the email."));
    // The colour is resolved here too, so the comparison holds whichever theme is active.
    EXPECT_EQ(view.addressLine()->text(),
              QStringLiteral("Sent to <b style=\"color:%1\">ada@example.com</b>.")
                  .arg(ThemedColor(PulseColor::PulseInk).resolve().name()));
}

// The code is thrown away only where it can no longer work: expired, already used or invalidated.
// After a wrong code, a network failure or a server error the user may correct it or try again, so
// it stays.
TEST(MagicLinkSentViewTest, WhatEachFailedCheckShows) {
    const Pill again = Pill::generic(QStringLiteral("Couldn't sign you in. Try again."));
    const Pill offline = Pill::generic(QStringLiteral("Couldn't reach Kolvane. Check connection."));
    struct Case {
        std::exception_ptr error;
        Pill pill;
        bool restartsCode;
    };
    // Wrapping each error as an exception pointer lets unrelated types share one list and keeps
    // their exact type for the rethrow.
    const auto of = [](auto error) { return std::make_exception_ptr(error); };
    const QList<Case> cases = {
        {of(APIError::emailCodeInvalid(2)), Pill::tries(2), false},
        {of(APIError::emailMagicLinkInvalidToken()), Pill::expired(), true},
        {of(APIError::emailMagicLinkExpired()), Pill::expired(), true},
        {of(APIError::emailMagicLinkAlreadyUsed()), Pill::expired(), true},
        {of(APIError::emailCodeInvalidated()), Pill::invalidated(), true},
        {of(APIError::transport(QStringLiteral("x"))), offline, false},
        {of(AuthError::transport()), offline, false},
        {of(APIError::rateLimited()),
         Pill::generic(QStringLiteral("Too many requests. Try again in a moment.")), false},
        {of(APIError::server(500, std::nullopt)), again, false},
        {of(APIError::emailInvalid()), again, false},
        {of(APIError::missingAuthHeader()), again, false},
        {of(AuthError::server(401, std::nullopt)), again, false},
        {of(AuthError::keychain()), again, false},
        {of(std::runtime_error("x")), again, false},
    };
    for (const Case& entry : cases) {
        try {
            // verifyFailure takes a plain std::exception and has to tell the kinds apart by their
            // real type, so each error is thrown and caught by reference.
            std::rethrow_exception(entry.error);
        } catch (const std::exception& error) {
            const auto failure = MagicLinkSentModel::verifyFailure(error);
            EXPECT_EQ(failure.pill, entry.pill) << error.what();
            EXPECT_EQ(failure.restartsCode, entry.restartsCode) << error.what();
        }
    }

    // The pills' words and colours.
    EXPECT_EQ(Pill::tries(2).text(), QStringLiteral("Wrong code. 2 tries left."));
    EXPECT_EQ(MagicLinkSentView::pillFill(Pill::tries(2)),
              ThemedColor(PulseColor::PulseWarn, 0.95));
    EXPECT_EQ(MagicLinkSentView::pillTextColor(Pill::tries(2)), PulseColor::PulseInk);
    EXPECT_EQ(MagicLinkSentView::pillFill(again), ThemedColor(PulseColor::PulseBad, 0.95));
    EXPECT_EQ(MagicLinkSentView::pillTextColor(again), PulseColor::PulseInk);
    EXPECT_EQ(Pill::invalidated().text(),
              QStringLiteral("Too many wrong codes. Request a new email."));
    EXPECT_EQ(Pill::expired().text(), QStringLiteral("Link or code expired. Request a new one."));
    EXPECT_EQ(MagicLinkSentView::pillTextColor(Pill::expired()), ThemedColor::white());

    // A resend shares its words for network trouble and rate limits with a check. Other errors say
    // that sending failed, not signing in.
    EXPECT_EQ(MagicLinkSentModel::resendFailure(APIError::transport(QStringLiteral("x"))), offline);
    EXPECT_EQ(MagicLinkSentModel::resendFailure(APIError::rateLimited()),
              Pill::generic(QStringLiteral("Too many requests. Try again in a moment.")));
    EXPECT_EQ(MagicLinkSentModel::resendFailure(APIError::server(500, std::nullopt)),
              Pill::generic(QStringLiteral("Couldn't send. Try again.")));
}

// The label shows what is left of 30 s, rounded up to whole seconds. After 500 ms, 29.5 s are left
// and it says 30; after 29001 ms, 0.999 s are left and it says 1; at 30000 ms nothing is left and
// the button is enabled.
TEST(MagicLinkSentViewTest, TheResendCountdownFollowsTheClock) {
    AuthWorld world;
    // The manual clock stands still until it is set, so this is also the moment at which the
    // screen opens.
    const QDateTime opened = world.clock.now();
    CodeScreen screen(world);
    MagicLinkSentView& view = screen.view;
    QAbstractButton* resend = view.resendButton();

    struct Step {
        qint64 msAfterOpening;
        QString label;
        bool enabled;
    };
    const QList<Step> steps = {
        {0, QStringLiteral("Resend link · 30 s"), false},
        {500, QStringLiteral("Resend link · 30 s"), false}, // rounded up
        {1000, QStringLiteral("Resend link · 29 s"), false},
        {29001, QStringLiteral("Resend link · 1 s"), false},
        {30000, QStringLiteral("Resend link"), true},
        {95000, QStringLiteral("Resend link"), true},
    };
    for (const Step& step : steps) {
        // Each step is set from the opening time and not from the step before. The tick that
        // follows brings the display up to the new time.
        world.clock.set(opened.addMSecs(step.msAfterOpening));
        screen.model.secondsTick();
        EXPECT_EQ(resend->text(), step.label) << step.msAfterOpening;
        EXPECT_EQ(resend->isEnabled(), step.enabled) << step.msAfterOpening;
        EXPECT_EQ(view.display().resendColor, step.enabled
                                                  ? ThemedColor(PulseColor::PulseBlue)
                                                  : ThemedColor(PulseColor::PulseInkQuiet));
    }
    // The view has not been shown yet, so its own ticker has added nothing to the count of one
    // tick per step.
    EXPECT_EQ(screen.model.tick(), steps.size());

    // The ticker runs while the screen shows.
    view.show();
    // The ticker runs in real time and not on the manual clock, hence the wait of up to three
    // seconds.
    EXPECT_TRUE(waitUntil([&] { return screen.model.tick() > int(steps.size()); }, 3000));
}

TEST(MagicLinkSentViewTest, CheckingACode) {
    AuthWorld world;
    world.backend.on("POST", kCodePath, errorAnswer(400, "invalid_code"));
    CodeScreen screen(world);
    MagicLinkSentView& view = screen.view;
    Haptics::clearRecorded();

    // Five characters: nothing happens.
    screen.model.editCode(QStringLiteral("ABCXY"));
    EXPECT_FALSE(view.signInButton()->isEnabled());
    // Called on the model directly, past the disabled button: the model itself refuses a code that
    // is not full.
    await(screen.model.verify());
    EXPECT_EQ(world.backend.requestCount(), 0u);
    EXPECT_EQ(view.display().pill, std::nullopt);

    // A wrong code keeps what was typed and says how many tries are left.
    screen.model.editCode(QStringLiteral("ABCXYZ"));
    // Completing the code has just recorded a "selection"; without this the list would hold more
    // than the result of the check.
    Haptics::clearRecorded();
    await(screen.model.verify());
    EXPECT_EQ(view.display().pill, Pill::tries(2));
    EXPECT_EQ(view.pillView()->fields().text, QStringLiteral("Wrong code. 2 tries left."));
    EXPECT_EQ(view.pillView()->fields().fill, ThemedColor(PulseColor::PulseWarn, 0.95));
    EXPECT_EQ(screen.model.fields().rawCode, QStringLiteral("ABCXYZ"));
    EXPECT_EQ(Haptics::recorded(), QStringList{"notification.error"});
    EXPECT_FALSE(screen.model.fields().isVerifying);
    EXPECT_TRUE(view.codeField()->isEnabled());
    // The raw code is sent, without the hyphen the field shows.
    EXPECT_EQ(QJsonDocument::fromJson(world.backend.requests()[0].bodyBytes()).object(),
              (QJsonObject{{"email", "ada@example.com"}, {"code", "ABCXYZ"}}));
    // The next edit takes the pill away.
    screen.model.editCode(QStringLiteral("ABCXY"));
    EXPECT_EQ(view.display().pill, std::nullopt);

    // An expired code empties the field and allows a resend at once.
    world.backend.on("POST", kCodePath, errorAnswer(410, "expired"));
    screen.model.editCode(QStringLiteral("ABCXYZ"));
    // The clock has not moved since the screen opened, so the 30 s are still running. That a
    // resend is allowed below can only come from the expired code.
    EXPECT_FALSE(view.display().canResend);
    await(screen.model.verify());
    EXPECT_EQ(view.display().pill, Pill::expired());
    EXPECT_EQ(screen.model.fields().rawCode, QString());
    EXPECT_EQ(view.codeField()->text(), QString());
    EXPECT_TRUE(view.display().canResend);
    EXPECT_EQ(view.resendButton()->text(), QStringLiteral("Resend link"));

    // A good code.
    world.backend.on("POST", kCodePath, signInAnswer("tok", userBody()));
    // The expired code emptied the field, so a full code has to be entered again before a check
    // can run.
    screen.model.editCode(QStringLiteral("ABCXYZ"));
    Haptics::clearRecorded();
    await(screen.model.verify());
    EXPECT_EQ(Haptics::recorded(), QStringList{"notification.success"});
    EXPECT_EQ(view.display().pill, std::nullopt);
    EXPECT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u1")));
}

// Four stages: a resend held open halfway, its success, a failure from the server, and no network
// at all.
TEST(MagicLinkSentViewTest, SendingTheEmailAgain) {
    AuthWorld world;
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    // The answer is held back until the test releases it, which gives time to look at the screen
    // while the request runs. The handler therefore has to wait on a thread other than the test's.
    world.backend.on("POST", kSendPath, [&](const FakeBackend::Request&) {
        std::unique_lock lock(mutex);
        // The condition is tested before waiting, so a release that comes before the handler gets
        // here is not missed.
        changed.wait(lock, [&] { return release; });
        return FakeBackend::Response::json(200, "{}");
    });
    CodeScreen screen(world);
    MagicLinkSentView& view = screen.view;
    // 40 s are more than the 30 s countdown, and the tick then enables the button.
    world.clock.advance(40000);
    screen.model.secondsTick();
    ASSERT_TRUE(view.resendButton()->isEnabled());

    // While it runs: the spinner, the countdown at 0, and no second tap.
    QCoro::Task<> resending = screen.model.resend();
    EXPECT_TRUE(view.display().resendShowsSpinner);
    // The countdown is over, but while sending the label keeps its seconds and shows 0.
    EXPECT_EQ(view.resendButton()->text(), QStringLiteral("Resend link · 0 s"));
    EXPECT_FALSE(view.resendButton()->isEnabled());
    // "Wrong email?" works meanwhile.
    view.wrongEmailButton()->click();
    EXPECT_EQ(screen.routes, (QList<std::optional<AuthRoute>>{AuthRoute::email()}));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    // The handler refers to the local mutex and flag, so the request has to finish before the test
    // leaves their scope.
    await(std::move(resending));
    EXPECT_EQ(world.backend.requests()[0].bodyBytes(),
              QByteArray(R"({"email":"ada@example.com"})"));
    // A successful resend starts the 30 s afresh from the clock's present time.
    EXPECT_EQ(view.resendButton()->text(), QStringLiteral("Resend link · 30 s"));
    EXPECT_EQ(view.display().pill, std::nullopt);

    // A failed resend says why and keeps the countdown.
    world.clock.advance(31000);
    world.backend.on("POST", kSendPath, FakeBackend::Response::json(500, "{}"));
    await(screen.model.resend());
    EXPECT_EQ(view.display().pill, Pill::generic(QStringLiteral("Couldn't send. Try again.")));
    // The 31 s that passed had used up the countdown, and a failed send does not start a new one,
    // so another try is possible at once.
    EXPECT_TRUE(view.display().canResend);

    // No network: the same words as for a check.
    const auto unreachable = world.unreachableClient();
    // The client, coordinator, screens and view each rely on the one declared before, so this
    // order also takes them down safely in reverse.
    AuthCoordinator offline(&world.keychain, unreachable.get(), world.services());
    AuthScreens offlineScreens(&offline, &world.clock);
    MagicLinkSentView alone(offlineScreens.magicLinkSent(QStringLiteral("ada@example.com")));
    // This screen has only just opened and its countdown is running, yet the model sends: the wait
    // is enforced by the button, not by resend itself.
    await(alone.model().resend());
    EXPECT_EQ(alone.display().pill,
              Pill::generic(QStringLiteral("Couldn't reach Kolvane. Check connection.")));
    // An edit takes the pill away, so the same words below come from the check and are not left
    // over from the resend.
    alone.model().editCode(QStringLiteral("ABCXYZ"));
    await(alone.model().verify());
    EXPECT_EQ(alone.display().pill,
              Pill::generic(QStringLiteral("Couldn't reach Kolvane. Check connection.")));
}
