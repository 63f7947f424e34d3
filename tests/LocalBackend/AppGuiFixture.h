// The whole app as the binary puts it together (AppServices and the main
// window) against the stand-in backend, driven only through its widgets with
// QTest input. A test opens the app, signs in with the code the backend
// printed and walks a path as a user would. On failure the window is saved as
// a PNG in KOLVANE_TEST_ARTIFACTS (or test-artifacts under the working folder).

#pragma once

#include "RunningBackend.h"
#include "app/AppServices.h"
#include "app/ChatShellModel.h"
#include "app/ContentModel.h"
#include "app/state/AppStore.h"
#include "app/views/AccountSheet.h"
#include "app/views/ChatShell.h"
#include "app/views/ContentView.h"
#include "app/views/KolvaneWindow.h"
#include "app/views/ShellSheets.h"
#include "auth/views/MagicLinkSentView.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInTextField.h"
#include "auth/views/SignInView.h"
#include "chat/ChatHistoryStore.h"
#include "chat/ChatScreenModel.h"
#include "chat/ChatStreamingStore.h"
#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/CommitMealPlanCard.h"
#include "chat/tools/views/MealPlanCard.h"
#include "chat/views/ChatView.h"
#include "chat/views/PasteableComposerField.h"
#include "day/DayScreenModel.h"
#include "day/DayStateStore.h"
#include "day/views/AnsweredSlotRow.h"
#include "day/views/ChatHeader.h"
#include "day/views/CheckupFormSheet.h"
#include "day/views/DayBodyView.h"
#include "day/views/MarkEatenButton.h"
#include "day/views/SlotSkipButton.h"
#include "day/views/UpNextCheckupCard.h"
#include "day/views/UpNextMealCard.h"
#include "food/views/InlineAddFoodRow.h"
#include "food/views/ManualAddResultList.h"
#include "food/views/ManualAddSheet.h"
#include "health/views/CheckupFormRow.h"
#include "health/views/TrainingPickerSheet.h"
#include "health/views/TrainingRow.h"
#include "health/views/TrainingTypeListSheet.h"
#include "health/views/WeightQuickLogSheet.h"
#include "onboarding/views/NotificationsRationaleView.h"
#include "onboarding/views/OnboardingRootView.h"
#include "onboarding/views/WelcomeView.h"
#include "platform/Clock.h"
#include "platform/DesktopNotificationCenter.h"
#include "platform/NotificationPermissionPrompt.h"
#include "platform/URLOpener.h"
#include "reminders/views/RemindersSection.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/PrivateNotificationBus.h"
#include "ui/ToggleSwitch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

inline constexpr int kStepTimeoutMs = 20000;

inline QString artifactsFolder() {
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

// The first visible widget with this accessible name in any window.
inline QWidget* visibleNamed(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWidget* child : top->findChildren<QWidget*>()) {
            if (child->isVisible() && child->accessibleName() == name)
                return child;
        }
    }
    return nullptr;
}

template <typename T>
T* visibleAnywhere() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (T* found = visibleChild<T>(top))
            return found;
    }
    return nullptr;
}

// The user's answer to the permission question: allow.
// The desktop's browser: it keeps the pages the app asks it to open.
class RecordingOpener : public URLOpener {
public:
    explicit RecordingOpener(QList<QUrl>* opened)
        : m_opened(opened) {}
    bool open(const QUrl& url) override {
        m_opened->append(url);
        return true;
    }

private:
    QList<QUrl>* m_opened;
};

class AllowingPrompt : public NotificationPermissionPrompt {
public:
    QCoro::Task<bool> ask() override { co_return true; }
};

class AppGuiFixture : public ::testing::Test {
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

    // Waits until the last turn has settled with an answer holding `text`.
    void waitForAnswer(ChatStreamingStore& store, const QString& text) {
        expectSoon(
            [&] {
                const QList<UIMessage> messages = store.currentMessages();
                if (store.inFlight() || messages.isEmpty() ||
                    messages.last().role != UIMessage::Role::assistant)
                    return false;
                for (const UIMessage::Part& part : messages.last().parts) {
                    if (part.asText() && part.asText()->text.contains(text))
                        return true;
                }
                return false;
            },
            "the streamed answer");
    }

    // Clicks `button` as a user does: once its layout has given it a size. A
    // card just put on the screen is shown before its column lays it out,
    // and a click on a button with no area does not press it.
    void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        const QPointer<QAbstractButton> target = button;
        expectSoon([&] { return !target || !target->rect().isEmpty(); }, "the button laid out");
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Builds the app as the binary does, shows its window at `size` and
    // leaves it on the first screen.
    void openApp(QSize size = {1400, 900}) {
        services = std::make_unique<AppServices>(backend.origin());
        showWindow(size);
    }

    // Shows the window of `services` at `size`. On the test screen, smaller
    // than the window's first size, it would open maximised instead.
    void showWindow(QSize size) {
        ownedWindow = std::make_unique<KolvaneWindow>(*services);
        window = ownedWindow.get();
        window->setWindowState(Qt::WindowNoState);
        window->resize(size);
        window->show();
    }

    // The account sheet, opened from the drawer as a user does.
    void openAccountSheet() {
        QWidget* drawerButton = nullptr;
        expectSoon([&] { return (drawerButton = visibleNamed(QStringLiteral("Open drawer"))); },
                   "the drawer button");
        ASSERT_NE(drawerButton, nullptr);
        QTest::mouseClick(drawerButton, Qt::LeftButton, {}, drawerButton->rect().center());
        QWidget* accountButton = nullptr;
        expectSoon([&] { return (accountButton = visibleNamed(QStringLiteral("Account"))); },
                   "the account button");
        ASSERT_NE(accountButton, nullptr);
        QTest::mouseClick(accountButton, Qt::LeftButton, {}, accountButton->rect().center());
    }

    QWidget* content() const { return window->contentView()->currentContent(); }

    // The onboarding funnel's root, while it fills the window.
    OnboardingRootView* funnel() const { return qobject_cast<OnboardingRootView*>(content()); }

    // Signs in by code on the sign-in screen the funnel shows now.
    void signInByCode(const QString& email) {
        SignInView* signInView = nullptr;
        expectSoon(
            [&] {
                OnboardingRootView* root = funnel();
                return root && (signInView = qobject_cast<SignInView*>(root->currentScreen()));
            },
            "the sign-in screen");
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
    }

    // From the welcome screen of a fresh app to the signed-in shell: the
    // welcome's sign-in link, a sign-in by code, then "Not now" on the
    // reminders question.
    void signIn(const QString& email) {
        WelcomeView* welcome = nullptr;
        expectSoon(
            [&] {
                OnboardingRootView* root = funnel();
                return root && (welcome = qobject_cast<WelcomeView*>(root->currentScreen()));
            },
            "the welcome screen");
        ASSERT_NE(welcome, nullptr);
        click(welcome->signInLink());
        ASSERT_NO_FATAL_FAILURE(signInByCode(email));

        NotificationsRationaleView* rationale = nullptr;
        expectSoon(
            [&] {
                OnboardingRootView* root = funnel();
                return root && (rationale = qobject_cast<NotificationsRationaleView*>(
                                    root->currentScreen()));
            },
            "the reminders question");
        ASSERT_NE(rationale, nullptr);
        click(rationale->notNowButton());

        expectSoon([&] { return window->contentModel().content() == ContentModel::Content::shell; },
                   "the signed-in shell");
    }

    AppDataSandbox sandbox;
    RunningBackend backend{QString(), /*seedDemoDays=*/true};
    std::unique_ptr<AppServices> services;
    QPointer<KolvaneWindow> window;
    std::unique_ptr<KolvaneWindow> ownedWindow;
};
