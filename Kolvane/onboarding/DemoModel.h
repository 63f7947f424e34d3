#pragma once

#include "chat/ChatScreenModel.h"
#include "chat/ChatStreamError.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppStore;
class AuthCoordinator;
class ChatStreamingStore;
class DayScreenHost;
class DayStateStore;
class GuestSessionStore;

// The guest demo: a chat under a guest session on a chat store and a day
// store of its own. It starts the guest session once, greets the guest
// locally, reloads the day after turns that changed it, hands over to the
// funnel when the guest tries to keep a meal plan, and leaves when the guest
// token is refused. Every way out is one of the three actions its creator
// supplies. GUI thread only.
class DemoModel : public QObject {
    Q_OBJECT

public:
    enum class Phase {
        starting,
        failed,
        chatting
    };

    struct Services {
        AuthCoordinator* auth = nullptr;
        GuestSessionStore* guest = nullptr;
        AppStore* app = nullptr;
        // Builds the chat screen's model over the demo's stores.
        std::function<std::unique_ptr<ChatScreenModel>(
            ChatStreamingStore& chat, DayStateStore& dayState, ChatScreenModel::Options options)>
            makeChatScreen;
        // Builds the host of the chat's header over the app state; the header
        // keeps it as its child.
        std::function<DayScreenHost*()> makeDayHost;
        // The guest's locale, as the backend takes it.
        QString locale;
    };

    struct Actions {
        std::function<void()> onContinue;     // the banner, an escalation
        std::function<void()> onSkip;         // Skip, the failure's Continue
        std::function<void()> onCommitIntent; // the guest tried to keep a plan
    };

    // In English; shown through tr().
    static inline const QString greeting = QStringLiteral(QT_TRANSLATE_NOOP(
        "DemoModel", "Hi! Tell me your macros, protein, fat and carbs in grams, and I'll plan "
                     "your day in seconds."));
    static inline const QString busyMessage = QStringLiteral(
        QT_TRANSLATE_NOOP("DemoModel", "Demo's busy right now. Click continue to keep going."));
    static inline const QString failedMessage = QStringLiteral(
        QT_TRANSLATE_NOOP("DemoModel", "Couldn't start the demo. Click continue to keep going."));
    static inline const QString commitToolName = QStringLiteral("commitMealPlan");

    DemoModel(Services services, std::unique_ptr<ChatStreamingStore> chat,
              std::unique_ptr<DayStateStore> dayState, Actions actions, QObject* parent = nullptr);
    ~DemoModel() override;

    ChatStreamingStore& chat() const { return *m_chat; }
    DayStateStore& dayState() const { return *m_dayState; }
    AppStore* app() const { return m_services.app; }
    bool bootstrapping() const { return m_bootstrapping; }
    const std::optional<QString>& bootstrapError() const { return m_bootstrapError; }
    Phase phase() const;

    // The screen came on display: starts the guest session the first time;
    // later calls return at once.
    OwnedTask bootstrap();
    // The chat screen's model, whose meal-plan Commit buttons hand over.
    std::unique_ptr<ChatScreenModel> makeChatScreen();
    // The host of the chat's header, for its owner to keep; none when no one
    // gave a builder.
    DayScreenHost* makeDayHost() const;

    void bannerTapped();
    void skipTapped();
    void errorContinueTapped();

signals:
    void phaseChanged();

private:
    void installCommitIntentHook();
    void refreshDayAfterTurn();
    void seedGreetingIfEmpty();
    void watchErrors();
    void escalateIfNeeded(const std::optional<ChatStreamError>& error, const char* format);

    Services m_services;
    std::unique_ptr<ChatStreamingStore> m_chat;
    std::unique_ptr<DayStateStore> m_dayState;
    Actions m_actions;
    bool m_started = false;
    bool m_bootstrapping = true;
    std::optional<QString> m_bootstrapError;
    bool m_lastInFlight = false;
    bool m_lastHydrating = false;
    std::optional<ChatStreamError::Case> m_lastStreamError;
    std::optional<ChatStreamError::Case> m_lastHydrationError;
};
