/*
 * Tests the card that offers to switch the app's language, from the tool's JSON output to the
 * requests that its buttons send. The output becomes a message part, a row turns that part into a
 * card or a fallback pill, and a click runs through the card's model and the recorded actions to a
 * fake backend. Requests finish asynchronously, so tests click, check the busy state, wait until
 * the model is idle and then read the display. An answer is final for its card, while a failure
 * leaves an error text and allows another try.
 */
#include "chat/tools/views/LanguagePromptCard.h"

#include "chat/tools/LanguagePromptModel.h"
#include "chat/tools/views/AssistantPartRow.h"
#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/RecordingCardActions.h"
#include "net/AccountEndpoints.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/QtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Marked complete, with the parsed JSON as its output, as if the tool had already finished.
UIMessage::Part languagePart(const QByteArray& output) {
    return UIMessage::Part::tool(QStringLiteral("lang-1"),
                                 QStringLiteral("proposeLanguagePreference"),
                                 UIMessage::ToolState::complete(), std::nullopt,
                                 JSONValue::fromJson(JsonReader::parse(output)));
}

const QByteArray spanish =
    R"({"detectedCode":"es","detectedName":"Español de México","userMessage":"hola"})";

// Rows made in a test hold a pointer to the fixture's actions. That works because the fixture
// outlives the local variables of the test body.
class LanguagePromptCardTest : public ::testing::Test, protected BackendFixture {
protected:
    void SetUp() override {
        // Sign-in comes first, before any test can send a request.
        signIn();
        // The answers go to the backend as the chat's card actions send them.
        actions.onSetPreferredLanguage = [this](QString code) {
            return sendExpectingEmptyAnswer(&api, Endpoints::setPreferredLanguage(code));
        };
        actions.onDeclineLanguagePrompt = [this] {
            return sendExpectingEmptyAnswer(&api, Endpoints::declineLanguagePrompt());
        };
    }

    // The card as the chat shows it: through the part dispatch.
    LanguagePromptCard* show(AssistantPartRow& row) {
        // Gives null when the row shows something other than this card, so tests check the pointer
        // before using it.
        return qobject_cast<LanguagePromptCard*>(row.card());
    }
    AssistantPartRow::Fields fields(const QByteArray& output = spanish) {
        AssistantPartRow::Fields f;
        f.part = languagePart(output);
        f.cards.actions = &actions;
        return f;
    }
    // A failed assertion here leaves only this helper; the calling test carries on.
    void waitIdle(LanguagePromptCard* card) {
        ASSERT_TRUE(waitUntil([&] { return !card->model()->busy(); }));
    }
    RecordingCardActions actions;

    // Paths in the order the requests arrived, so a check covers their number as well as their
    // targets.
    std::vector<std::string> paths() const {
        std::vector<std::string> all;
        for (const auto& r : backend.requests())
            all.push_back(r.path);
        return all;
    }
};

} // namespace

TEST_F(LanguagePromptCardTest, OnlyAWholeOutputBecomesACard) {
    // The user's message is missing, and that alone turns the whole output into a pill.
    AssistantPartRow broken(fields(R"({"detectedCode":"es","detectedName":"Spanish"})"));
    EXPECT_EQ(broken.shown(), AssistantPartRow::Shown::pill);
    EXPECT_EQ(broken.pillText(), "Couldn't render language prompt.");

    AssistantPartRow row(fields());
    LanguagePromptCard* card = show(row);
    ASSERT_NE(card, nullptr);
    // The name shows unchanged, spaces and accents included.
    const auto d = card->display();
    EXPECT_EQ(d.title, "Switch to Español de México?");
    EXPECT_EQ(d.line, "Looks like you're writing in Español de México.");
    EXPECT_EQ(d.switchTitle, "Switch to Español de México");
}

TEST_F(LanguagePromptCardTest, AFailedSwitchCanBeRetriedAndItsTextStays) {
    // The first request fails with status 500 and later ones succeed, so the same button can be
    // tried twice.
    int calls = 0;
    backend.on("POST", "/api/tools/set-preferred-language", [&](const FakeBackend::Request&) {
        return ++calls == 1 ? FakeBackend::Response::json(500, R"({"error":"internal"})")
                            : FakeBackend::Response::json(200, "{}");
    });
    AssistantPartRow row(fields());
    LanguagePromptCard* card = show(row);
    ASSERT_NE(card, nullptr);

    card->switchButton()->click();
    // The busy state must be visible right after the click, before any answer, and it blocks the
    // other button too.
    EXPECT_TRUE(card->switchButton()->busy());
    EXPECT_FALSE(card->declineButton()->isEnabled());
    waitIdle(card);
    auto d = card->display();
    // Stops the test here if there is no text, as the next line dereferences it.
    ASSERT_TRUE(d.errorText);
    EXPECT_TRUE(d.errorText->startsWith("server")) << d.errorText->toStdString();
    EXPECT_TRUE(d.buttonsEnabled);
    EXPECT_EQ(d.switchOpacity, 1);

    // A redraw of the message keeps the card and its state.
    row.setFields(fields());
    // The same pointer proves that the row reused its card; a new one would have lost the error
    // text.
    ASSERT_EQ(show(row), card);
    EXPECT_EQ(card->display().errorText, d.errorText);

    card->switchButton()->click();
    waitIdle(card);
    d = card->display();
    EXPECT_TRUE(card->model()->answered());
    // Once answered, the button is dimmed to half and all choices are closed, unlike after the
    // failure above.
    EXPECT_EQ(d.switchOpacity, 0.5);
    EXPECT_FALSE(d.buttonsEnabled);
    EXPECT_FALSE(card->askLaterButton()->isEnabled());
    EXPECT_TRUE(d.errorText); // never cleared
    // One request for each click, with no automatic retry.
    ASSERT_EQ(backend.requests().size(), 2u);
    // The code is sent, not the displayed name. Comparing parsed objects makes spacing irrelevant.
    EXPECT_EQ(QJsonDocument::fromJson(backend.requests()[1].bodyBytes()).object(),
              (QJsonObject{{"language", "es"}}));
}

TEST_F(LanguagePromptCardTest, ASuccessStatusWithAnErrorIsAFailure) {
    backend.on("POST", "/api/account/decline-language-prompt",
               FakeBackend::Response::json(200, R"({"error":"not_allowed"})"));
    AssistantPartRow row(fields());
    LanguagePromptCard* card = show(row);
    card->declineButton()->click();
    // Either request spins in the Switch button.
    EXPECT_TRUE(card->switchButton()->busy());
    waitIdle(card);
    EXPECT_FALSE(card->model()->answered());
    ASSERT_TRUE(card->display().errorText);
    // A code the app does not know is not echoed: only the status and length.
    EXPECT_TRUE(card->display().errorText->startsWith("server(status: 200, error: none"))
        << card->display().errorText->toStdString();

    // An empty or non-JSON answer is no success either.
    backend.on("POST", "/api/account/decline-language-prompt",
               FakeBackend::Response::json(200, ""));
    // The same button works again after each failure, so the three answers can be tried on one
    // card.
    card->declineButton()->click();
    waitIdle(card);
    EXPECT_FALSE(card->model()->answered());
    EXPECT_TRUE(card->display().errorText->startsWith("decoding"));

    backend.on("POST", "/api/account/decline-language-prompt",
               FakeBackend::Response::json(200, R"({"ok":true,"error":""})"));
    // An error field that is present but empty does not count as a failure.
    card->declineButton()->click();
    waitIdle(card);
    EXPECT_TRUE(card->model()->answered());
    // Three clicks, three requests, all to the same address.
    EXPECT_EQ(paths(), (std::vector<std::string>(3, "/api/account/decline-language-prompt")));
}

TEST_F(LanguagePromptCardTest, AskLaterSendsNothing) {
    AssistantPartRow row(fields());
    LanguagePromptCard* card = show(row);
    card->askLaterButton()->click();
    // No waiting is needed, because this choice takes effect without the backend.
    EXPECT_TRUE(card->model()->answered());
    EXPECT_FALSE(card->switchButton()->isEnabled());
    EXPECT_EQ(card->display().switchOpacity, 0.5);
    // Leaves time for a request that might be sent late; counting at once could miss it.
    QTest::qWait(50);
    EXPECT_EQ(backend.requestCount(), 0u);

    // A card made anew (the chat reopened) starts open again.
    AssistantPartRow again(fields());
    // The choice was kept by the first card only, so a new row for the same part offers its
    // buttons again.
    EXPECT_TRUE(show(again)->display().buttonsEnabled);
}
