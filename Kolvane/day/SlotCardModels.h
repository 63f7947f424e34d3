#pragma once

#include "day/DayScreens.h"

#include <QPointer>
#include <QString>

#include <memory>

class DayStateStore;

// Builds the models of the slot queue's cards for one day: the up-next meal
// and training cards with their skip controls, the day-complete card and its
// offer to repeat the day, and the meal cards' deviation sheets, food rows and
// training lists. The queue's model owns it, so the queue's view asks its
// model and never the day's screens.
class SlotCardModels {
public:
    SlotCardModels(DayScreens screens, DayStateStore* dayState, QString date);

    std::unique_ptr<UpNextMealCardModel> upNextMeal(UpNextMealCardModel::Inputs inputs) const;
    std::unique_ptr<UpNextTrainingModel> upNextTraining(UpNextTrainingModel::Inputs inputs) const;
    std::unique_ptr<SlotSkipButtonModel> slotSkip(SlotSkipInputs inputs) const;
    std::unique_ptr<DayCompleteModel> dayComplete() const;
    // The offer to repeat the queue's day tomorrow.
    std::unique_ptr<RepeatTomorrowModel> repeatTomorrow() const;
    MealDeviationModelFactory mealDeviations() const { return m_screens.mealDeviations(); }
    const AddFoodRowFactory& addFoodRow() const { return m_screens.services().addFoodRow; }
    const TrainingTypeListFactory& trainingTypeList() const {
        return m_screens.services().trainingTypeList;
    }

private:
    DayScreens m_screens;
    QPointer<DayStateStore> m_dayState;
    QString m_date;
};
