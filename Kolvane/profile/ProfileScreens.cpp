/*
 * Builds the profile area's screen models from one shared set of services. Each call makes a new
 * model and gives it to the caller, while the services are passed on as plain pointers.
 */
#include "profile/ProfileScreens.h"

#include "day/DelayScheduler.h"
#include "profile/EditProfileModel.h"
#include "profile/EditTargetsModel.h"
#include "profile/MemoriesModel.h"

ProfileScreens::ProfileScreens(Services services)
    : m_services(services) {
    // The fallback scheduler belongs to this object, so memories models built with it must not
    // outlive it: their store may still cancel a ticket when destroyed.
    if (!m_services.scheduler) {
        m_ownScheduler = std::make_unique<TimerScheduler>();
        m_services.scheduler = m_ownScheduler.get();
    }
}

// Defined here because destroying the owned scheduler needs its complete type, which the header
// only declares.
ProfileScreens::~ProfileScreens() = default;

std::unique_ptr<EditProfileModel> ProfileScreens::editProfile(AuthCoordinator* auth,
                                                              DayStateStore* dayState) {
    return std::make_unique<EditProfileModel>(auth, dayState, m_services.api, m_services.clock);
}

std::unique_ptr<EditTargetsModel> ProfileScreens::editTargets(DayStateStore* dayState,
                                                              const QString& date,
                                                              std::function<void()> onSaved) {
    return std::make_unique<EditTargetsModel>(dayState, m_services.api, m_services.clock, date,
                                              std::move(onSaved));
}

std::unique_ptr<MemoriesModel> ProfileScreens::memories() {
    return std::make_unique<MemoriesModel>(m_services.api, m_services.scheduler);
}
