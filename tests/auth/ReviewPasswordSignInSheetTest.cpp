/*
 * Checks the password sheet on two levels: the static functions canSubmit, derive and failureText
 * with plain values, and a live view against a scripted backend. For an attempt that reaches the
 * backend, the answer is registered first, then the fields are filled and submit() is awaited.
 * After that the tests read display(), the fields, the coordinator's state and the dismiss
 * requests logged by Sheet.
 */
#include "auth/views/ReviewPasswordSignInSheet.h"

#include "auth/AuthWorld.h"
#include "auth/views/SignInPill.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInTextField.h"
#include "support/Await.h"
#include "support/QtPrinters.h"

#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Failure = AuthCoordinator::PasswordSignInFailure;

// Pairs a live sheet with a log of its dismiss requests. Each dismissRequested appends one false,
// so a list of exactly {false} means one request and an empty list means the sheet stayed open.
// The coordinator is held by raw pointer, so the tests declare it before the Sheet and it is
// destroyed after it.
struct Sheet {
    explicit Sheet(AuthCoordinator* auth)
        : view(std::make_unique<ReviewPasswordSignInModel>(auth)) {
        // Signed in: the host is asked to close the sheet.
        QObject::connect(&view, &ReviewPasswordSignInSheet::dismissRequested,
                         [this] { presentedWrites.append(false); });
    }

    // Declared ahead of view so that it is built first and destroyed last; the connected lambda
    // writes here for as long as view can emit.
    QList<bool> presentedWrites;
    ReviewPasswordSignInSheet view;
};

} // namespace

TEST(ReviewPasswordSignInSheetTest, BothFieldsMustHoldSomething) {
    // Blanks are ignored in the address but count in the password: " a " passes, three spaces are
    // an acceptable password, and an address of blanks and a newline is as good as empty.
    EXPECT_TRUE(ReviewPasswordSignInSheet::canSubmit(QStringLiteral(" a "), QStringLiteral("p")));
    EXPECT_TRUE(ReviewPasswordSignInSheet::canSubmit(QStringLiteral("a"), QStringLiteral("   ")));
    EXPECT_FALSE(ReviewPasswordSignInSheet::canSubmit(QStringLiteral(" \n "), QStringLiteral("p")));
    EXPECT_FALSE(ReviewPasswordSignInSheet::canSubmit(QStringLiteral("a"), QString()));

    // Both texts would pass canSubmit, so it is the submitting flag alone that disables the button
    // here. The blue border still follows the focused field although the fields are disabled.
    const auto submitting = ReviewPasswordSignInSheet::derive(
        {QStringLiteral("a"), QStringLiteral("p"), true, std::nullopt,
         ReviewPasswordSignInSheet::Field::password});
    EXPECT_FALSE(submitting.buttonEnabled);
    EXPECT_FALSE(submitting.fieldsEnabled);
    EXPECT_TRUE(submitting.buttonShowsSpinner);
    EXPECT_EQ(submitting.emailBorder, PulseColor::PulseLine);
    EXPECT_EQ(submitting.passwordBorder, PulseColor::PulseBlue);
}

TEST(ReviewPasswordSignInSheetTest, OnlyRejectedCredentialsAreCalledIncorrect) {
    EXPECT_EQ(ReviewPasswordSignInSheet::failureText(Failure(Failure::Case::invalidCredentials)),
              QStringLiteral("Email or password is incorrect."));
    EXPECT_EQ(ReviewPasswordSignInSheet::failureText(Failure(Failure::Case::transport)),
              QStringLiteral("Couldn't reach Kolvane. Check connection."));
    EXPECT_EQ(ReviewPasswordSignInSheet::failureText(Failure(Failure::Case::other)),
              QStringLiteral("Sign-in failed. Try again."));
    // An exception of an unrelated type gets the same general text as Case::other, and its own
    // message "x" is not shown.
    EXPECT_EQ(ReviewPasswordSignInSheet::failureText(std::runtime_error("x")),
              QStringLiteral("Sign-in failed. Try again."));
}

TEST(ReviewPasswordSignInSheetTest, ASignInClosesTheSheet) {
    AuthWorld world;
    world.backend.on("POST", kPasswordPath, signInAnswer("tok", userBody()));
    Sheet sheet(&world.auth);
    sheet.view.show();
    QTest::keyClicks(sheet.view.emailField(), QStringLiteral("  ada@example.com "));
    QTest::keyClicks(sheet.view.passwordField(), QStringLiteral(" secret "));
    EXPECT_TRUE(sheet.view.signInButton()->isEnabled());

    await(sheet.view.submit());

    // Fatal on mismatch, because the next check indexes the first request.
    ASSERT_EQ(world.backend.requestCount(), 1u);
    // The address without its blanks; the password exactly as typed.
    EXPECT_EQ(QJsonDocument::fromJson(world.backend.requests()[0].bodyBytes()).object(),
              (QJsonObject{{"email", "ada@example.com"}, {"password", " secret "}}));
    EXPECT_EQ(sheet.presentedWrites, QList<bool>{false});
    EXPECT_EQ(sheet.view.display().errorText, std::nullopt);
    EXPECT_EQ(world.auth.state(), AuthState::signedIn(QStringLiteral("u1")));
}

TEST(ReviewPasswordSignInSheetTest, AFailureSaysWhatWentWrongAndKeepsTheFields) {
    struct Case {
        const char* name;
        FakeBackend::Response answer;
        QString text;
    };
    // The last row is an otherwise ordinary sign-in answer with an empty token: it has to count as
    // a failure and get the general text, not sign anyone in.
    const QList<Case> cases = {
        {"wrong password", FakeBackend::Response::json(401, "{}"),
         QStringLiteral("Email or password is incorrect.")},
        {"server", FakeBackend::Response::json(500, "{}"),
         QStringLiteral("Sign-in failed. Try again.")},
        {"no token", signInAnswer("", userBody()), QStringLiteral("Sign-in failed. Try again.")},
    };
    // Each row gets its own world and sheet, so no request, error or auth state carries over from
    // the row before.
    for (const Case& entry : cases) {
        AuthWorld world;
        world.backend.on("POST", kPasswordPath, entry.answer);
        Sheet sheet(&world.auth);
        sheet.view.emailField()->setText(QStringLiteral("ada@example.com"));
        sheet.view.passwordField()->setText(QStringLiteral("pw"));
        await(sheet.view.submit());
        EXPECT_EQ(sheet.view.display().errorText, entry.text) << entry.name;
        EXPECT_EQ(sheet.view.errorPill()->fields().text, entry.text) << entry.name;
        EXPECT_EQ(sheet.view.emailField()->text(), QStringLiteral("ada@example.com"));
        EXPECT_EQ(sheet.view.passwordField()->text(), QStringLiteral("pw"));
        // The fields are still filled and submitting is over, so the user can retry at once.
        EXPECT_TRUE(sheet.view.signInButton()->isEnabled());
        EXPECT_TRUE(sheet.presentedWrites.isEmpty());
    }

    AuthWorld world;
    // The client is passed on as a raw pointer, so it is declared before the coordinator that uses
    // it and outlives it.
    const auto unreachable = world.unreachableClient();
    AuthCoordinator offline(&world.keychain, unreachable.get(), world.services());
    Sheet sheet(&offline);
    sheet.view.emailField()->setText(QStringLiteral("ada@example.com"));
    sheet.view.passwordField()->setText(QStringLiteral("pw"));
    await(sheet.view.submit());
    EXPECT_EQ(sheet.view.display().errorText,
              QStringLiteral("Couldn't reach Kolvane. Check connection."));

    // Blanks in the address start nothing.
    Sheet blank(&world.auth);
    // Return in the password field is another way to submit and must respect the same rule as the
    // button. The count of 0 also covers the offline attempt above, which shares this world but
    // used the unreachable client.
    blank.view.emailField()->setText(QStringLiteral("   "));
    blank.view.passwordField()->setText(QStringLiteral("pw"));
    QTest::keyClick(blank.view.passwordField(), Qt::Key_Return);
    EXPECT_EQ(world.backend.requestCount(), 0u);
    EXPECT_FALSE(blank.view.signInButton()->isEnabled());
}

TEST(ReviewPasswordSignInSheetTest, TheNextAttemptClearsTheErrorBeforeItStarts) {
    AuthWorld world;
    world.backend.on("POST", kPasswordPath, FakeBackend::Response::json(401, "{}"));
    Sheet sheet(&world.auth);
    sheet.view.emailField()->setText(QStringLiteral("ada@example.com"));
    sheet.view.passwordField()->setText(QStringLiteral("wrong"));
    await(sheet.view.submit());
    ASSERT_TRUE(sheet.view.display().errorText);

    // Registering the same method and path again replaces the 401, so the second attempt succeeds.
    world.backend.on("POST", kPasswordPath, signInAnswer("tok", userBody()));
    sheet.view.passwordField()->setText(QStringLiteral("right"));
    // The task is held, not awaited, so the checks below see what submit() has already done before
    // it first suspends: the old error gone, the spinner on and the fields locked.
    OwnedTask attempt = sheet.view.submit();
    EXPECT_EQ(sheet.view.display().errorText, std::nullopt);
    EXPECT_TRUE(sheet.view.display().buttonShowsSpinner);
    EXPECT_FALSE(sheet.view.passwordField()->isEnabled());
    // Finishes the attempt while the sheet and world it uses are still alive.
    await(std::move(attempt));
    EXPECT_EQ(sheet.presentedWrites, QList<bool>{false});
}
