#pragma once

#include "day/MealDeviationModel.h"
#include "day/MyDayEditorModel.h"
#include "day/SlotQueueModel.h"
#include "day/SlotSkip.h"
#include "day/UpNextMealCardModel.h"
#include "day/UpNextTrainingModel.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class ChatHeaderModel;
class CheckupFormModel;
class QWidget;
class Clock;
class DayScreenHost;
class DayCompleteModel;
class DayScreenModel;
class DayStructureSetupModel;
class DayTypeChipModel;
class CatchUpSheetModel;
class QObject;
class TrainingTypeListModel;
class DayStateStore;
class DelayScheduler;
class MorningForkModel;
class RepeatTomorrowModel;
class UserDefaults;
class WeekViewModel;

// The day's screens' factory: the composition root fills it with the services
// once, and every model of a day screen is built here, so that the views take
// their model and never see the client, the clock or the settings. A copy is
// cheap (it holds pointers to services that outlive every screen).
// The "Add a food" row of a meal card: the day, the meal type as the card
// has it, what to run once foods were added, and the parent.
using AddFoodRowFactory = std::function<QWidget*(const QString& date, const QString& mealType,
                                                 std::function<void()> onAdded, QWidget* parent)>;

// Builds the catalogue model of a training-type list, restricted to one
// category or not; the list's dialog is the parent.
using TrainingTypeListFactory = std::function<TrainingTypeListModel*(
    const std::optional<QString>& restrictToCategory, QObject* parent)>;

// Builds the checkup form's model for the day `date` of `dayState`, on the
// slot `slotKey` (none: the day's own checkup); `onSaved` runs after a save.
// The model finishes its closing save and then deletes itself.
using CheckupFormModelFactory =
    std::function<CheckupFormModel*(DayStateStore* dayState, const QString& date,
                                    std::optional<QString> slotKey, std::function<void()> onSaved)>;

// Builds the model of the sheet in which the user says how a planned meal
// went.
using MealDeviationModelFactory =
    std::function<std::unique_ptr<MealDeviationModel>(MealDeviationModel::Inputs inputs)>;

class DayScreens {
public:
    struct Services {
        APIClient* api = nullptr;
        const Clock* clock = nullptr;
        UserDefaults* defaults = nullptr;
        // The timers of toasts and banners; a screen without one brings its own.
        DelayScheduler* scheduler = nullptr;
        // Builds a meal card's "Add a food" row (none: no row). The app fills
        // it, since the food screens sit above the day's.
        AddFoodRowFactory addFoodRow;
        // Builds the catalogue model of a training-type list (none: the list
        // keeps none). The app fills it, since the training models sit above
        // the day's.
        TrainingTypeListFactory trainingTypeList;
        // Builds the checkup form's model (none: the form says the checkup
        // is not available). The app fills it, since the checkup models sit
        // above the day's.
        CheckupFormModelFactory checkupForm;
    };

    explicit DayScreens(Services services);

    const Services& services() const { return m_services; }
    // The same factory with the screens' timers on `scheduler`.
    DayScreens withScheduler(DelayScheduler* scheduler) const;
    // Whether the app gave a scheduler; a screen without one keeps timers of
    // its own (withScheduler()).
    bool hasScheduler() const { return m_services.scheduler != nullptr; }
    // The training-type lists' catalogue models.
    const TrainingTypeListFactory& trainingTypeList() const { return m_services.trainingTypeList; }

    // The week summary around the day `anchorISO`.
    std::unique_ptr<WeekViewModel> weekView(QString anchorISO) const;

    // The day screen around the chat, showing the viewed day of `host`.
    std::unique_ptr<DayScreenModel> dayScreen(DayScreenHost* host, DayStateStore* dayState) const;
    // The day's slots as a queue, for the day `date` of `dayState`.
    std::unique_ptr<SlotQueueModel> slotQueue(DayStateStore* dayState, QString date,
                                              SlotQueueModel::Callbacks callbacks) const;
    // The set-up of the day's structure from the plan; `onStructureChanged`
    // runs after a save.
    std::unique_ptr<DayStructureSetupModel>
    daySetup(DayStateStore* dayState, std::function<void()> onStructureChanged) const;
    // The card that closes a settled day, and its offer to repeat the day.
    std::unique_ptr<DayCompleteModel> dayComplete() const;
    std::unique_ptr<RepeatTomorrowModel> repeatTomorrow(DayStateStore* dayState,
                                                        QString date) const;
    // The up-next meal card's model.
    std::unique_ptr<UpNextMealCardModel> upNextMeal(UpNextMealCardModel::Inputs inputs) const;
    // The up-next training card's model.
    std::unique_ptr<UpNextTrainingModel> upNextTraining(UpNextTrainingModel::Inputs inputs) const;
    // The catch-up sheet of the day `date`; `dismiss` closes its window.
    std::unique_ptr<CatchUpSheetModel> catchUp(DayStateStore* dayState, QString date,
                                               std::function<void(const QString&)> onAddSomething,
                                               std::function<void()> dismiss) const;
    // The "My day" editor.
    std::unique_ptr<MyDayEditorModel> myDayEditor(MyDayEditorModel::Inputs inputs) const;
    // The add sheet of the day's structure: into `store` (none: only
    // `onAddDraft` hears of the new slot).
    std::unique_ptr<AddToMyDayModel>
    addToMyDay(DayStructureStore* store, std::function<void(const ProposedSlot&)> onAddDraft) const;
    // The day-type chip of the day `date` of `dayState`.
    std::unique_ptr<DayTypeChipModel> dayTypeChips(DayStateStore* dayState, QString date) const;
    // The header above the chat over the day of `dayState`, as `host` views it.
    std::unique_ptr<ChatHeaderModel> chatHeader(DayScreenHost* host, DayStateStore* dayState) const;
    // The "Skip today" control of an up-next card.
    std::unique_ptr<SlotSkipButtonModel> slotSkip(SlotSkipInputs inputs) const;
    // The card of a day with nothing planned yet.
    std::unique_ptr<MorningForkModel> morningFork(DayStateStore* dayState, QString date) const;

    // The checkup form's model (none when the app gave no way to build one).
    CheckupFormModel* checkupForm(DayStateStore* dayState, const QString& date,
                                  std::optional<QString> slotKey,
                                  std::function<void()> onSaved) const;
    // The same over the day of `dayState`, bound once for a presenter that
    // builds a form per page; it builds none once that store is gone.
    std::function<CheckupFormModel*(const QString& date, std::optional<QString> slotKey,
                                    std::function<void()> onSaved)>
    checkupForms(DayStateStore* dayState) const;
    // The models of the sheets in which the user says how a planned meal went.
    MealDeviationModelFactory mealDeviations() const;

private:
    Services m_services;
};
