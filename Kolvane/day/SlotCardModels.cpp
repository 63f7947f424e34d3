/*
 * Passes each request for a card model on to the stored DayScreens and returns the result as a
 * unique_ptr, so the caller owns the model it asked for.
 */
#include "day/SlotCardModels.h"

#include "day/DayCompleteModel.h"
#include "day/DayStateStore.h"
#include "day/RepeatTomorrowModel.h"

SlotCardModels::SlotCardModels(DayScreens screens, DayStateStore* dayState, QString date)
    : m_screens(std::move(screens))
    , m_dayState(dayState)
    , m_date(std::move(date)) {}

std::unique_ptr<UpNextMealCardModel>
SlotCardModels::upNextMeal(UpNextMealCardModel::Inputs inputs) const {
    return m_screens.upNextMeal(std::move(inputs));
}

std::unique_ptr<UpNextTrainingModel>
SlotCardModels::upNextTraining(UpNextTrainingModel::Inputs inputs) const {
    return m_screens.upNextTraining(std::move(inputs));
}

std::unique_ptr<SlotSkipButtonModel> SlotCardModels::slotSkip(SlotSkipInputs inputs) const {
    return m_screens.slotSkip(std::move(inputs));
}

std::unique_ptr<DayCompleteModel> SlotCardModels::dayComplete() const {
    return m_screens.dayComplete();
}

std::unique_ptr<RepeatTomorrowModel> SlotCardModels::repeatTomorrow() const {
    // This is the one builder that adds the day itself. The store is held weakly, so a destroyed
    // store is passed on as null.
    return m_screens.repeatTomorrow(m_dayState, m_date);
}
