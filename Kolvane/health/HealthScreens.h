#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class Clock;
class DayStateStore;
class DelayScheduler;
class ManageTrainingTypesModel;
class QObject;
class TrainingPickerModel;
class TrainingTypeListModel;

// Builds the models of the training screens from the services the
// composition root hands it. The half-second waits of the training saves run
// on `scheduler` (a timer scheduler of its own when none is given).
class HealthScreens {
public:
    HealthScreens(APIClient* api, const Clock* clock, DelayScheduler* scheduler = nullptr);
    ~HealthScreens();
    HealthScreens(const HealthScreens&) = delete;
    HealthScreens& operator=(const HealthScreens&) = delete;

    // The day's training sheet for `date`; `onSaved` runs after each save
    // that changed the day.
    TrainingPickerModel* makeTrainingPicker(DayStateStore* dayState, const QString& date,
                                            std::function<void()> onSaved, QObject* parent);
    TrainingTypeListModel* makeTypeList(std::optional<QString> restrictToCategory, QObject* parent);
    ManageTrainingTypesModel* makeManageTypes(bool sheetConnected, std::function<void()> onChanged,
                                              QObject* parent);

private:
    APIClient* m_api;
    const Clock* m_clock;
    std::unique_ptr<DelayScheduler> m_ownScheduler;
    DelayScheduler* m_scheduler;
};
