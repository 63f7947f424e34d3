#pragma once

#include <QString>

#include <functional>
#include <memory>

class APIClient;
class AuthCoordinator;
class Clock;
class DayStateStore;
class DelayScheduler;
class EditProfileModel;
class EditTargetsModel;
class MemoriesModel;

// The profile area's screens: "Edit profile", the macro targets editor and
// "What the app remembers". Filled once by the composition root; each model
// it builds is the screen's own, with a store of its own where it has one.
class ProfileScreens {
public:
    struct Services {
        APIClient* api = nullptr;
        const Clock* clock = nullptr;
        DelayScheduler* scheduler = nullptr; // the memories' undo window; none: a timer
    };

    explicit ProfileScreens(Services services);
    ~ProfileScreens();

    std::unique_ptr<EditProfileModel> editProfile(AuthCoordinator* auth, DayStateStore* dayState);
    // `date` is the day the targets take effect from; `onSaved` runs after a
    // save (the presenter reloads that day).
    std::unique_ptr<EditTargetsModel> editTargets(DayStateStore* dayState, const QString& date,
                                                  std::function<void()> onSaved);
    std::unique_ptr<MemoriesModel> memories();

private:
    Services m_services;
    std::unique_ptr<DelayScheduler> m_ownScheduler;
};
