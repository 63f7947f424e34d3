#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class CheckupFieldConfigModel;
class CheckupFormModel;
class Clock;
class DayStateStore;
class DelayScheduler;
class ManageTrainingTypesModel;
class QObject;
class TrainingPickerModel;
class TrainingTypeListModel;
class WeightHistoryStore;
class WeightMiniTrendModel;
class WeightQuickLogModel;
class AppleHealthSyncSectionModel;
class HealthKitService;
class HealthWeightSyncStore;
class RestMutationSignal;
class WeightTrendModel;
class WeightTrendRowModel;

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
    // that changed the day, while `dayState` lives.
    TrainingPickerModel* makeTrainingPicker(DayStateStore* dayState, const QString& date,
                                            std::function<void()> onSaved, QObject* parent);
    // The checkup form of `date` for one slot (none: every field); the model
    // may outlive its sheet to finish the closing save (release()). `onSaved`
    // runs while `dayState` lives.
    CheckupFormModel* makeCheckupForm(DayStateStore* dayState, const QString& date,
                                      std::optional<QString> slotKey, std::function<void()> onSaved,
                                      QObject* parent);
    // The checkup field editor over the day of `dayState`; `onSaved` runs
    // after every save, `dismiss` after "Save fields".
    CheckupFieldConfigModel* makeCheckupFieldConfig(DayStateStore* dayState,
                                                    std::function<void()> onSaved,
                                                    std::function<void()> dismiss, QObject* parent);
    TrainingTypeListModel* makeTypeList(std::optional<QString> restrictToCategory, QObject* parent);
    ManageTrainingTypesModel* makeManageTypes(bool sheetConnected, std::function<void()> onChanged,
                                              QObject* parent);

    // The app's weigh-in history, which the weight screens share; set by the
    // composition root.
    void setWeightHistory(WeightHistoryStore* history) { m_weightHistory = history; }
    WeightHistoryStore* weightHistory() const { return m_weightHistory; }
    // The quick weight log for `date`; `onSaved` runs after each save.
    // The compact 30-day trend over the shared history and the shown day.
    WeightMiniTrendModel* makeWeightMiniTrend(DayStateStore* dayState, QObject* parent);
    WeightQuickLogModel* makeWeightQuickLog(DayStateStore* dayState, const QString& date,
                                            std::function<void()> onSaved, QObject* parent);

    // The history change signal the weight history list refreshes on, and
    // the health store's gate and sync switch; set by the composition root.
    void setMutations(RestMutationSignal* mutations) { m_mutations = mutations; }
    void setHealth(HealthKitService* service, HealthWeightSyncStore* sync) {
        m_healthKit = service;
        m_healthSync = sync;
    }
    HealthWeightSyncStore* healthSync() const { return m_healthSync; }
    // The full weight trend on the one-month range, with its history list.
    WeightTrendModel* makeWeightTrend(DayStateStore* dayState, QObject* parent);
    // The one-line weight summary of the shown day.
    WeightTrendRowModel* makeWeightTrendRow(DayStateStore* dayState, QObject* parent);
    // The weight sync settings block.
    AppleHealthSyncSectionModel* makeAppleHealthSync(QObject* parent);

private:
    APIClient* m_api;
    const Clock* m_clock;
    std::unique_ptr<DelayScheduler> m_ownScheduler;
    DelayScheduler* m_scheduler;
    WeightHistoryStore* m_weightHistory = nullptr;
    RestMutationSignal* m_mutations = nullptr;
    HealthKitService* m_healthKit = nullptr;
    HealthWeightSyncStore* m_healthSync = nullptr;
};
