/*
 * Builds the section model with a rebuild callback that does nothing without a scheduler; the
 * settings and authorization pointers must be set.
 */
#include "reminders/ReminderScreens.h"

#include "reminders/ReminderScheduler.h"

std::unique_ptr<RemindersSectionModel> ReminderScreens::makeSectionModel(QObject* parent) const {
    ReminderScheduler* scheduler = m_services.scheduler;
    return std::make_unique<RemindersSectionModel>(
        *m_services.settings, *m_services.authorization,
        [scheduler]() -> QCoro::Task<> {
            if (scheduler)
                co_await scheduler->reconcile();
        },
        parent);
}
