/*
 * Checks the e-mail step of sign-in at two levels. The address check, the error wording and the
 * derived display are called as plain functions on tables of input, with no backend. The other
 * tests drive a real view, whose submit passes the field's text through the model and the
 * coordinator to the fake backend. The outcome comes back as a route in a recorded list or as an
 * error text in the view's display. Answers are registered before the submit that needs them.
 */
#include "auth/views/EmailSignInView.h"

#include "auth/AuthWorld.h"
#include "auth/views/SignInPill.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInTextField.h"
#include "net/APIError.h"
#include "support/Await.h"
#include "support/LayoutCheck.h"
#include "support/QtPrinters.h"

#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The email screen as the sign-in screen shows it, with its route recorded.
struct EmailScreen {
    // The callback keeps this and the model keeps the address of world.auth, so the world has to
    // be declared before the screen and the screen has to stay where it was built.
    explicit EmailScreen(AuthWorld& world)
        : view(std::make_unique<EmailSignInModel>(
              &world.auth, [this](std::optional<AuthRoute> next) { routes.append(next); })) {}

    // Declared before the view so that it is built first and destroyed last; a callback from the
    // view's model then finds a live list.
    QList<std::optional<AuthRoute>> routes;
    EmailSignInView view;
};

} // namespace

// Whitespace around the address is ignored, a line break included. What is left needs text before
// an at sign, then text, a dot and more text after it.
TEST(EmailSignInViewTest, TheAddressCheck) {
    const QList<std::pair<QString, bool>> cases = {
        {"ada@example.com", true},
        {"  ada@example.com \n", true},
        {"a@b.c", true},
        {"a d@b.c", true}, // inner spaces pass
        {"a@b@c.d", true}, // and further at signs
        {"a@b.c.d", true},
        {"", false},
        {"ada.example.com", false}, // no at sign
        {"@b.c", false},            // nothing before it
        {"a@.c", false},            // nothing between it and the dot
        {"a@b.", false},            // nothing after the dot
        {"a@bc", false},            // no dot at all
        {"a.b@c", false},           // the only dot is before the at sign
        {"a\n@b.c", false},         // a line break inside is not a character of the address
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(EmailSignInView::isValidEmail(text), valid) << text.toStdString();
}

// Four kinds of error have words of their own or share the general line on purpose: a 500, a used
// link and an undecodable answer all leave the user with nothing better to do than send again.
TEST(EmailSignInViewTest, TheWordsForAFailedSend) {
    const QString again = QStringLiteral("Couldn't send. Try again.");
    const QList<std::pair<APIError, QString>> cases = {
        {APIError::transport(QStringLiteral("offline")),
         QStringLiteral("Couldn't reach Kolvane. Check connection.")},
        {APIError::rateLimited(1700000000),
         QStringLiteral("Too many requests. Try again in a moment.")},
        {APIError::emailInvalid(), QStringLiteral("Enter a valid email.")},
        {APIError::server(500, std::nullopt), again},
        {APIError::emailMagicLinkExpired(), again},
        {APIError::emailMagicLinkAlreadyUsed(), again},
        {APIError::unauthorized(), again},
        {APIError::decoding(QStringLiteral("x")), again},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(EmailSignInView::sendFailureText(error), text) << error.what();
    // An exception that is no APIError is accepted too and gets the general words.
    EXPECT_EQ(EmailSignInView::sendFailureText(std::runtime_error("x")), again);
}

// The braces fill the state by position: address, sending flag, error, a flag that turns the
// border blue, and the size class. A new field in the middle would shift these values.
TEST(EmailSignInViewTest, TheButtonWaitsForAValidAddressAndForTheSend) {
    const auto shown = [](const QString& email, bool sending) {
        return EmailSignInView::derive({email, sending, std::nullopt, false, std::nullopt});
    };
    // There is no dot after the at sign, so the address check alone holds the button back.
    EXPECT_FALSE(shown(QStringLiteral("ada@example"), false).buttonEnabled);
    EXPECT_TRUE(shown(QStringLiteral(" ada@example.com "), false).buttonEnabled);
    // The address is valid here, so the disabled button can only come from the running send.
    const auto sending = shown(QStringLiteral("ada@example.com"), true);
    EXPECT_FALSE(sending.buttonEnabled);
    EXPECT_FALSE(sending.fieldEnabled);
    EXPECT_TRUE(sending.buttonShowsSpinner);
    EXPECT_EQ(EmailSignInView::derive({{}, false, std::nullopt, true, std::nullopt}).fieldBorder,
              PulseColor::PulseBlue);
    EXPECT_EQ(shown({}, false).fieldBorder, PulseColor::PulseLine);
    EXPECT_TRUE(
        EmailSignInView::derive({{}, false, std::nullopt, false, UserInterfaceSizeClass::regular})
            .isRegularWidth);
    // A missing size class counts as not regular.
    EXPECT_FALSE(shown({}, false).isRegularWidth);
}

TEST(EmailSignInViewTest, ASentLinkMovesOnWithTheTrimmedAddress) {
    AuthWorld world;
    world.backend.on("POST", kSendPath, FakeBackend::Response::json(200, "{}"));
    EmailScreen screen(world);
    screen.view.show();
    // Real key events put the spaces into the field, so the trimming is proven for the button, the
    // request body and the route alike.
    QTest::keyClicks(screen.view.emailField(), QStringLiteral("  ada@example.com "));
    EXPECT_TRUE(screen.view.sendButton()->isEnabled());

    await(screen.view.submit());

    ASSERT_EQ(world.backend.requestCount(), 1u);
    // Comparing the exact bytes also shows that the body carries no second key.
    EXPECT_EQ(world.backend.requests()[0].bodyBytes(),
              QByteArray(R"({"email":"ada@example.com"})"));
    EXPECT_EQ(screen.routes, (QList<std::optional<AuthRoute>>{
                                 AuthRoute::magicLinkSent(QStringLiteral("ada@example.com"))}));
    EXPECT_FALSE(screen.view.display().buttonShowsSpinner);
    // The world's coordinator was not bootstrapped, so this is still its starting state.
    EXPECT_EQ(world.auth.state(), AuthState::bootstrapping()); // sending touches no state
}

// A refused send comes first so that an error is already on screen. The invalid address must then
// replace its text, not merely add one to an empty screen.
TEST(EmailSignInViewTest, AnInvalidAddressIsNeverSent) {
    AuthWorld world;
    world.backend.on("POST", kSendPath,
                     FakeBackend::Response::json(429, R"({"error":"rate_limited"})"));
    EmailScreen screen(world);
    screen.view.show();
    screen.view.emailField()->setText(QStringLiteral("ada@example.com"));
    await(screen.view.submit());
    EXPECT_EQ(screen.view.display().errorText,
              QStringLiteral("Too many requests. Try again in a moment."));
    // Enabled again at once: the screen adds no wait of its own.
    EXPECT_TRUE(screen.view.sendButton()->isEnabled());
    // A child widget counts as visible only while its window is shown, which is why the view was
    // shown above.
    EXPECT_TRUE(screen.view.errorPill()->isVisible());

    // Return with an invalid address replaces the earlier error; no request.
    screen.view.emailField()->setText(QStringLiteral("ada@example"));
    // The button is disabled, yet Return in the field still reaches the check, so the check cannot
    // rely on the button.
    EXPECT_FALSE(screen.view.sendButton()->isEnabled());
    QTest::keyClick(screen.view.emailField(), Qt::Key_Return);
    // Nothing is awaited: the address is refused before any asynchronous work begins.
    EXPECT_EQ(screen.view.display().errorText, QStringLiteral("Enter a valid email."));
    EXPECT_EQ(screen.view.errorPill()->fields().text, QStringLiteral("Enter a valid email."));
    // The one request is the rate-limited send from the first half.
    EXPECT_EQ(world.backend.requestCount(), 1u);
    EXPECT_TRUE(screen.routes.isEmpty());
}

TEST(EmailSignInViewTest, FailedSendsKeepTheAddressAndSayWhy) {
    struct Case {
        FakeBackend::Response answer;
        QString text;
    };
    // Only the 400 has a specific meaning for this screen. The 410 is known but falls to the
    // general words, and the 502 has a body that is not JSON.
    const QList<Case> cases = {
        {FakeBackend::Response::json(400, R"({"error":"invalid_email"})"),
         QStringLiteral("Enter a valid email.")},
        {FakeBackend::Response::json(410, R"({"error":"expired"})"),
         QStringLiteral("Couldn't send. Try again.")},
        {FakeBackend::Response::json(502, "bad gateway"),
         QStringLiteral("Couldn't send. Try again.")},
    };
    // Each case gets a fresh world, so no error or route carries over from the one before.
    for (const Case& entry : cases) {
        AuthWorld world;
        world.backend.on("POST", kSendPath, entry.answer);
        EmailScreen screen(world);
        screen.view.emailField()->setText(QStringLiteral("ada@example.com"));
        await(screen.view.submit());
        EXPECT_EQ(screen.view.display().errorText, entry.text);
        EXPECT_EQ(screen.view.emailField()->text(), QStringLiteral("ada@example.com"));
        EXPECT_TRUE(screen.view.emailField()->isEnabled());
        EXPECT_TRUE(screen.routes.isEmpty());
    }

    AuthWorld world;
    // The coordinator holds a raw pointer to this client, so the client is declared first and
    // outlives it.
    const auto unreachable = world.unreachableClient();
    AuthCoordinator offline(&world.keychain, unreachable.get(), world.services());
    QList<std::optional<AuthRoute>> routes;
    // EmailScreen is tied to world.auth, so the offline coordinator needs a view and a route list
    // of its own.
    EmailSignInView view(std::make_unique<EmailSignInModel>(
        &offline, [&routes](std::optional<AuthRoute> next) { routes.append(next); }));
    view.emailField()->setText(QStringLiteral("ada@example.com"));
    await(view.submit());
    EXPECT_EQ(view.display().errorText,
              QStringLiteral("Couldn't reach Kolvane. Check connection."));
    EXPECT_TRUE(routes.isEmpty());
}

// The error shown under the field takes its own room in an 800x600 window:
// nothing of the screen is squeezed, clipped or drawn over another.
TEST(EmailSignInViewTest, TheErrorTakesRoomOfItsOwn) {
    AuthWorld world;
    EmailScreen screen(world);
    screen.view.resize(800, 580);
    screen.view.show();
    // Heights read before the layout settles could differ from the final ones and make the
    // comparison below meaningless.
    ASSERT_TRUE(LayoutCheck::waitUntilSettled(&screen.view));
    const int fieldHeight = screen.view.emailField()->height();
    const int buttonHeight = screen.view.sendButton()->height();
    // This text has no at sign, so Return brings up the error without a request and no answer has
    // to be registered.
    screen.view.emailField()->setText(QStringLiteral("ada"));
    QTest::keyClick(screen.view.emailField(), Qt::Key_Return);
    ASSERT_TRUE(screen.view.errorPill()->isVisible());
    ASSERT_TRUE(LayoutCheck::waitUntilSettled(&screen.view));
    EXPECT_EQ(screen.view.emailField()->height(), fieldHeight);
    EXPECT_EQ(screen.view.sendButton()->height(), buttonHeight);
    // Wrapped text needs more height the narrower the pill is, so the minimum is asked for at the
    // width it really has.
    EXPECT_GE(screen.view.errorPill()->height(),
              screen.view.errorPill()->heightForWidth(screen.view.errorPill()->width()));
    const QStringList faults = LayoutCheck::faults(&screen.view);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}
