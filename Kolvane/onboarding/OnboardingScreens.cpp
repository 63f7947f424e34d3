/*
 * Builds each model from one stored set of services, which the const methods leave in place so
 * that they can be called again.
 */
#include "onboarding/OnboardingScreens.h"

#include "chat/ChatStreamingStore.h"
#include "day/DayStateStore.h"
#include "onboarding/OnboardingRootModel.h"

OnboardingScreens::OnboardingScreens(Services services)
    : m_services(std::move(services)) {}

OnboardingScreens::~OnboardingScreens() = default;

std::unique_ptr<OnboardingRootModel> OnboardingScreens::root() const {
    // The root model keeps a reference to this factory, so the factory must outlive it.
    return std::make_unique<OnboardingRootModel>(m_services.coordinator, m_services.auth, *this);
}

std::unique_ptr<DemoModel> OnboardingScreens::makeDemo(DemoModel::Actions actions) const {
    // C++ leaves the order of the two store calls open, so neither may rely on the other.
    return std::make_unique<DemoModel>(m_services.demo, m_services.makeChatStore(),
                                       m_services.makeDayStateStore(), std::move(actions));
}

std::unique_ptr<NotificationsRationaleModel>
OnboardingScreens::makeNotificationsRationale(std::function<void()> onContinue) const {
    return std::make_unique<NotificationsRationaleModel>(
        *m_services.notifications, m_services.reconcile, std::move(onContinue));
}
