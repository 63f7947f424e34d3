#pragma once

#include "onboarding/DemoModel.h"
#include "onboarding/NotificationsRationaleModel.h"

#include <functional>
#include <memory>

class AuthCoordinator;
class OnboardingCoordinator;
class OnboardingRootModel;

// The funnel's factory: filled once by the composition root with the
// services its screens need, it builds the screens' models. The guest demo
// gets a new chat store and day store each time.
class OnboardingScreens {
public:
    struct Services {
        OnboardingCoordinator* coordinator = nullptr;
        AuthCoordinator* auth = nullptr;
        DemoModel::Services demo;
        std::function<std::unique_ptr<ChatStreamingStore>()> makeChatStore;
        std::function<std::unique_ptr<DayStateStore>()> makeDayStateStore;
        NotificationAuthorizationStore* notifications = nullptr;
        NotificationsRationaleModel::Reconcile reconcile;
    };

    explicit OnboardingScreens(Services services);
    ~OnboardingScreens();

    // The funnel's host, over the coordinator and the sign-in.
    std::unique_ptr<OnboardingRootModel> root() const;
    std::unique_ptr<DemoModel> makeDemo(DemoModel::Actions actions) const;
    std::unique_ptr<NotificationsRationaleModel>
    makeNotificationsRationale(std::function<void()> onContinue) const;

private:
    Services m_services;
};
