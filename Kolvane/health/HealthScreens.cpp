/*
 * Builds the models behind the health screens, handing each the shared API client, clock and
 * services it needs. The factories create each model with the caller's parent, which deletes it
 * under Qt's ownership rules; with a null parent the caller has to see to its lifetime. The weight
 * history, mutations, health and sync services are not set by the constructor, so the factories
 * pass on whatever those members hold at the time of the call.
 */
#include "health/HealthScreens.h"

#include "day/DayStateStore.h"
#include "day/DelayScheduler.h"
#include "health/AppleHealthSyncSectionModel.h"
#include "health/CheckupFieldConfigModel.h"
#include "health/CheckupFormModel.h"
#include "health/ManageTrainingTypesModel.h"
#include "health/TrainingPickerModel.h"
#include "health/TrainingTypeListModel.h"
#include "health/WeightMiniTrendModel.h"
#include "health/WeightQuickLogModel.h"
#include "health/WeightTrendModel.h"
#include "health/WeightTrendRowModel.h"

// Without a scheduler given, one TimerScheduler is created here and shared by the models that take
// a scheduler. m_scheduler reads m_ownScheduler, so m_ownScheduler must be declared first. The
// checkup form keeps a plain pointer to it, so this object must outlive a form that uses its own
// scheduler.
HealthScreens::HealthScreens(APIClient* api, const Clock* clock, DelayScheduler* scheduler)
    : m_api(api)
    , m_clock(clock)
    , m_ownScheduler(scheduler ? nullptr : std::make_unique<TimerScheduler>())
    , m_scheduler(scheduler ? scheduler : m_ownScheduler.get()) {}

HealthScreens::~HealthScreens() = default;

TrainingPickerModel* HealthScreens::makeTrainingPicker(DayStateStore* dayState, const QString& date,
                                                       std::function<void()> onSaved,
                                                       QObject* parent) {
    auto* model = new TrainingPickerModel(m_api, m_clock, m_scheduler, dayState, date, parent);
    // The reload goes through the owner of the day store: a save that ends
    // after the store has gone (sign-out) reports to nobody.
    if (onSaved) {
        // Without a store the model itself is the context, so the connection lasts as long as the
        // model. The cast gives both branches one pointer type.
        QObject* context = dayState ? static_cast<QObject*>(dayState) : model;
        QObject::connect(model, &TrainingPickerModel::saved, context, std::move(onSaved));
    }
    return model;
}

TrainingTypeListModel* HealthScreens::makeTypeList(std::optional<QString> restrictToCategory,
                                                   QObject* parent) {
    return new TrainingTypeListModel(m_api, m_clock, std::move(restrictToCategory), parent);
}

ManageTrainingTypesModel* HealthScreens::makeManageTypes(bool sheetConnected,
                                                         std::function<void()> onChanged,
                                                         QObject* parent) {
    return new ManageTrainingTypesModel(m_api, m_clock, sheetConnected, std::move(onChanged),
                                        parent);
}

CheckupFormModel* HealthScreens::makeCheckupForm(DayStateStore* dayState, const QString& date,
                                                 std::optional<QString> slotKey,
                                                 std::function<void()> onSaved, QObject* parent) {
    // m_scheduler is never null here, so the form makes no timers of its own. After release() the
    // form deletes itself once nothing waits or runs, even without a parent.
    return new CheckupFormModel(m_api, m_clock, m_scheduler, dayState, date, std::move(slotKey),
                                std::move(onSaved), parent);
}

CheckupFieldConfigModel* HealthScreens::makeCheckupFieldConfig(DayStateStore* dayState,
                                                               std::function<void()> onSaved,
                                                               std::function<void()> dismiss,
                                                               QObject* parent) {
    return new CheckupFieldConfigModel(m_api, m_clock, dayState, std::move(onSaved),
                                       std::move(dismiss), parent);
}

WeightQuickLogModel* HealthScreens::makeWeightQuickLog(DayStateStore* dayState, const QString& date,
                                                       std::function<void()> onSaved,
                                                       QObject* parent) {
    auto* model =
        new WeightQuickLogModel(m_api, m_clock, dayState, date, std::move(onSaved), parent);
    // Set before the model is returned, so callers get it with the sync already handed over.
    model->setHealthSync(m_healthSync);
    return model;
}

WeightMiniTrendModel* HealthScreens::makeWeightMiniTrend(DayStateStore* dayState, QObject* parent) {
    return new WeightMiniTrendModel(m_weightHistory, dayState, m_clock, parent);
}

WeightTrendModel* HealthScreens::makeWeightTrend(DayStateStore* dayState, QObject* parent) {
    WeightHistoryListModel::Services services;
    services.api = m_api;
    // The same history goes to the mini trend, so both views draw on one source.
    services.history = m_weightHistory;
    services.dayState = dayState;
    services.mutations = m_mutations;
    services.health = m_healthKit;
    services.clock = m_clock;
    return new WeightTrendModel(services, WeightRange::month, parent);
}

WeightTrendRowModel* HealthScreens::makeWeightTrendRow(DayStateStore* dayState, QObject* parent) {
    return new WeightTrendRowModel(dayState, parent);
}

AppleHealthSyncSectionModel* HealthScreens::makeAppleHealthSync(QObject* parent) {
    // Gets the same m_healthSync as the quick log model, so both work with one sync service.
    return new AppleHealthSyncSectionModel(m_healthSync, parent);
}
