// The whole app as the binary puts it together (AppServices and the main
// window) against the stand-in backend, driven only through its widgets with
// QTest input: sign in with the printed code, ask the assistant to save a
// plan, see its streamed answer and card, mark the plan as eaten from the card
// and see the day's totals change. On failure the window is saved as a PNG in
// KOLVANE_TEST_ARTIFACTS (or build/test-artifacts under the working folder).

#include "RunningBackend.h"
#include "app/AppServices.h"
#include "app/ContentModel.h"
#include "app/views/ContentView.h"
#include "app/views/KolvaneWindow.h"
#include "auth/views/MagicLinkSentView.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInTextField.h"
#include "auth/views/SignInView.h"
#include "chat/ChatScreenModel.h"
#include "chat/ChatStreamingStore.h"
#include "chat/tools/views/CommitMealPlanCard.h"
#include "chat/views/ChatView.h"
#include "chat/views/PasteableComposerField.h"
#include "day/DayScreenModel.h"
#include "day/DayStateStore.h"
#include "day/views/ChatHeader.h"
#include "day/views/DayBodyView.h"
#include "day/views/MarkEatenButton.h"
#include "health/views/TrainingPickerSheet.h"
#include "health/views/TrainingRow.h"
#include "health/views/TrainingTypeListSheet.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

constexpr int kStepTimeoutMs = 20000;

QString artifactsFolder() {
    const QString configured = qEnvironmentVariable("KOLVANE_TEST_ARTIFACTS");
    return configured.isEmpty() ? QDir::current().filePath(QStringLiteral("test-artifacts"))
                                : configured;
}

// The first visible widget of type T under `root` that `accept` takes.
template <typename T>
T* visibleChild(QWidget* root, const std::function<bool(T*)>& accept = {}) {
    if (!root)
        return nullptr;
    for (T* child : root->findChildren<T*>()) {
        if (child->isVisible() && (!accept || accept(child)))
            return child;
    }
    return nullptr;
}

class AppGuiEndToEndTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!HasFailure() || !window)
            return;
        QDir().mkpath(artifactsFolder());
        const QString name =
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const QString path = QDir(artifactsFolder()).filePath(name + QStringLiteral(".png"));
        window->grab().save(path);
        std::fprintf(stderr, "window saved to %s\n", qPrintable(path));
    }

    // Waits for `condition`, failing the test with `what` when it never holds.
    void expectSoon(const std::function<bool()>& condition, const char* what) {
        if (!waitUntil(condition, kStepTimeoutMs))
            ADD_FAILURE() << "timed out waiting for: " << what;
    }

    void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    QWidget* content() const { return window->contentView()->currentContent(); }

    void signIn(const QString& email) {
        expectSoon([&] { return qobject_cast<SignInView*>(content()) != nullptr; },
                   "the sign-in screen");
        auto* signInView = qobject_cast<SignInView*>(content());
        ASSERT_NE(signInView, nullptr);
        click(signInView->continueButton());

        SignInTextField* emailField = nullptr;
        expectSoon(
            [&] { return (emailField = visibleChild<SignInTextField>(signInView)) != nullptr; },
            "the e-mail field");
        ASSERT_NE(emailField, nullptr);
        QTest::keyClicks(emailField, email);
        click(visibleChild<SignInPrimaryButton>(signInView->pushedScreen()));

        MagicLinkSentView* codeScreen = nullptr;
        expectSoon(
            [&] { return (codeScreen = visibleChild<MagicLinkSentView>(signInView)) != nullptr; },
            "the check-your-email screen");
        ASSERT_NE(codeScreen, nullptr);
        const QString code = backend.lastCode(email);
        ASSERT_EQ(code.size(), 6) << backend.lines().join('\n').toStdString();
        QTest::keyClicks(visibleChild<SignInTextField>(codeScreen), code);
        // A full code enables the button (the field may also submit on its own).
        if (auto* button = visibleChild<SignInPrimaryButton>(codeScreen);
            button && button->isEnabled())
            click(button);

        expectSoon([&] { return window->contentModel().content() == ContentModel::Content::shell; },
                   "the signed-in shell");
    }

    AppDataSandbox sandbox;
    RunningBackend backend{QString(), /*seedDemoDays=*/true};
    std::unique_ptr<AppServices> services;
    QPointer<KolvaneWindow> window;
    std::unique_ptr<KolvaneWindow> ownedWindow;
};

TEST_F(AppGuiEndToEndTest, SignInChatActOnTheCardAndSeeTheDayChange) {
    services = std::make_unique<AppServices>(backend.origin());
    ownedWindow = std::make_unique<KolvaneWindow>(*services);
    window = ownedWindow.get();
    // Wide enough for the chat column beside the day.
    window->resize(1400, 900);
    window->show();

    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("gui@example.com")));
    ASSERT_FALSE(HasFailure());

    ChatView* chat = nullptr;
    DayBodyView* day = nullptr;
    expectSoon(
        [&] {
            chat = visibleChild<ChatView>(window);
            day = visibleChild<DayBodyView>(window);
            return chat && day && day->model().dayState().state().has_value();
        },
        "the chat and today's day");
    ASSERT_TRUE(chat && day);
    DayStateStore& dayStore = day->model().dayState();
    const auto eatenKcal = [&] {
        const auto& state = dayStore.state();
        return state && state->totals && state->totals->kcal ? *state->totals->kcal : 0;
    };
    const qint64 kcalBefore = eatenKcal();
    const qsizetype plannedBefore = dayStore.unverifiedPlanEntryIds().size();

    // Ask for the plan through the composer, as a user types it.
    QTest::keyClicks(chat->field(), QStringLiteral("commit plan"));
    expectSoon([&] { return chat->slotButton()->isVisible() && chat->slotButton()->isEnabled(); },
               "the send button");
    click(chat->slotButton());
    ChatStreamingStore& store = chat->model().chat();
    expectSoon(
        [&] {
            const QList<UIMessage> messages = store.currentMessages();
            if (store.inFlight() || messages.isEmpty() ||
                messages.last().role != UIMessage::Role::assistant)
                return false;
            for (const UIMessage::Part& part : messages.last().parts) {
                if (part.asText() &&
                    part.asText()->text.contains(QStringLiteral("planned entries")))
                    return true;
            }
            return false;
        },
        "the streamed answer");

    // The answer's card is in the chat, and marking the plan as eaten from it
    // reaches the backend and comes back as today's totals.
    CommitMealPlanCard* card = nullptr;
    expectSoon([&] { return (card = visibleChild<CommitMealPlanCard>(chat)) != nullptr; },
               "the saved-plan card");
    ASSERT_NE(card, nullptr);
    MarkEatenButton* markEaten = nullptr;
    expectSoon(
        [&] {
            markEaten = visibleChild<MarkEatenButton>(card);
            return markEaten && markEaten->isEnabled();
        },
        "the mark-as-eaten button");
    ASSERT_NE(markEaten, nullptr);
    // The saved entries reach the day in its reload after the save; marking
    // the plan as eaten acts on the day as loaded, so wait for them.
    expectSoon(
        [&] {
            return !dayStore.isRefreshing() &&
                   dayStore.unverifiedPlanEntryIds().size() >= plannedBefore + 2;
        },
        "the saved entries in today's plan");
    // The card may have been drawn again meanwhile: take its button as it is now.
    markEaten = visibleChild<MarkEatenButton>(visibleChild<CommitMealPlanCard>(chat));
    ASSERT_NE(markEaten, nullptr);
    click(markEaten);
    expectSoon([&] { return eatenKcal() > kcalBefore; }, "today's totals to grow");
    EXPECT_GT(eatenKcal(), kcalBefore);
}

TEST_F(AppGuiEndToEndTest, LogTrainingFromTheHeadersSheet) {
    services = std::make_unique<AppServices>(backend.origin());
    ownedWindow = std::make_unique<KolvaneWindow>(*services);
    window = ownedWindow.get();
    window->resize(1400, 900);
    window->show();

    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("trainer@example.com")));
    ASSERT_FALSE(HasFailure());

    // The header's training text opens the day's training sheet.
    const auto headerTraining = [&]() -> QLabel* {
        ChatHeader* header = visibleChild<ChatHeader>(window);
        return visibleChild<QLabel>(header, [](QLabel* label) {
            return label->accessibleDescription() == QStringLiteral("Opens training logging.");
        });
    };
    QLabel* training = nullptr;
    expectSoon([&] { return (training = headerTraining()) != nullptr; }, "the header's training");
    ASSERT_NE(training, nullptr);
    QTest::mouseClick(training, Qt::LeftButton, {}, training->rect().center());

    TrainingPickerSheet* picker = nullptr;
    expectSoon(
        [&] {
            picker = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!picker && top->isVisible())
                    picker = visibleChild<TrainingPickerSheet>(top);
            return picker != nullptr;
        },
        "the training sheet");
    ASSERT_NE(picker, nullptr);
    TrainingRow* row = nullptr;
    expectSoon(
        [&] {
            row = visibleChild<TrainingRow>(picker, [](TrainingRow* candidate) {
                return candidate->objectName() == QStringLiteral("typeRow") &&
                       candidate->accessibleDescription().isEmpty(); // not ticked yet
            });
            return row != nullptr;
        },
        "an unticked training type");
    ASSERT_NE(row, nullptr);
    const QString name = row->fields().title;
    click(row);
    // Closing saves at once.
    click(picker->list()->closeButton());
    expectSoon(
        [&] {
            QLabel* label = headerTraining();
            return label && label->text().contains(name);
        },
        "the header to show the logged training");
}

} // namespace
