#pragma once

#include "reminders/RemindersSectionModel.h"

#include <memory>

class NotificationAuthorizationStore;
class ReminderScheduler;
class RemindersSettingsStore;

// Builds the reminders' screen models from the shared stores, which the
// composition root fills in.
class ReminderScreens {
public:
    struct Services {
        RemindersSettingsStore* settings = nullptr;
        NotificationAuthorizationStore* authorization = nullptr;
        ReminderScheduler* scheduler = nullptr;
    };

    explicit ReminderScreens(Services services)
        : m_services(services) {}

    std::unique_ptr<RemindersSectionModel> makeSectionModel(QObject* parent = nullptr) const;

private:
    Services m_services;
};
