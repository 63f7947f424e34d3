#include "health/CheckupTrainingLinkedRowModel.h"

CheckupTrainingLinkedRowModel::CheckupTrainingLinkedRowModel(
    APIClient* api, DelayScheduler* scheduler, QString date, std::function<Inputs()> inputs,
    std::function<QList<DayTrainingEntry>()> training, std::function<void()> onLogged,
    QObject* parent, const Clock* clock)
    : CheckupTrainingSectionModel(api, scheduler, std::move(date), std::move(training),
                                  std::move(onLogged), parent, clock)
    , m_inputs(std::move(inputs)) {}
