/*
 * Passes everything but the field's inputs to the training section base and keeps the callback
 * that inputs() runs on each call, so it must not be empty.
 */
#include "health/CheckupTrainingLinkedRowModel.h"

CheckupTrainingLinkedRowModel::CheckupTrainingLinkedRowModel(
    APIClient* api, const Clock* clock, DelayScheduler* scheduler, QString date,
    std::function<Inputs()> inputs, std::function<QList<DayTrainingEntry>()> training,
    std::function<void()> onLogged, QObject* parent)
    : CheckupTrainingSectionModel(api, clock, scheduler, std::move(date), std::move(training),
                                  std::move(onLogged), parent)
    , m_inputs(std::move(inputs)) {}
