/*
 * Wires the models of the day's screens: a call pairs what the caller passes in with pointers from
 * the one Services record and hands back a fresh model. Nothing built is remembered here, so two
 * calls give two independent models, and one returned in a unique_ptr belongs to the caller. The
 * checkup form takes another path, through a function the app supplies, and comes back as a raw
 * pointer. checkupForms() and mealDeviations() build nothing themselves but return closures that
 * do so later, which makes the lifetime of their captures matter.
 */
#include "day/DayScreens.h"

#include "day/CatchUpSheetModel.h"
#include "day/ChatHeaderModel.h"
#include "day/DayCompleteModel.h"
#include "day/DayScreenModel.h"
#include "day/DayStateStore.h"
#include "day/DayStructureSetupModel.h"
#include "day/DayTypeChipModel.h"
#include "day/MorningForkModel.h"
#include "day/RepeatTomorrowModel.h"
#include "day/SlotCardModels.h"
#include "day/WeekViewModel.h"

#include <QPointer>

// Stores the pointers without checking or owning them; a null one goes on to the models as it is.
DayScreens::DayScreens(Services services)
    : m_services(services) {}

std::unique_ptr<WeekViewModel> DayScreens::weekView(QString anchorISO) const {
    return std::make_unique<WeekViewModel>(m_services.api, m_services.clock, std::move(anchorISO));
}

DayScreens DayScreens::withScheduler(DelayScheduler* scheduler) const {
    // Works on a copy so that this factory keeps its own scheduler. The other services, including
    // the functions the app filled in, carry over unchanged, and a null `scheduler` makes
    // hasScheduler() false on the result.
    Services services = m_services;
    services.scheduler = scheduler;
    return DayScreens(services);
}

std::unique_ptr<SlotQueueModel> DayScreens::slotQueue(DayStateStore* dayState, QString date,
                                                      SlotQueueModel::Callbacks callbacks) const {
    // The cards take `date` without a move because the queue still needs it; the next statement
    // gives the string away, so nothing may read it after that.
    auto cards = std::make_unique<SlotCardModels>(*this, dayState, date);
    return std::make_unique<SlotQueueModel>(dayState, m_services.api, m_services.clock,
                                            m_services.scheduler, std::move(date),
                                            std::move(callbacks), std::move(cards));
}

std::unique_ptr<MorningForkModel> DayScreens::morningFork(DayStateStore* dayState,
                                                          QString date) const {
    return std::make_unique<MorningForkModel>(dayState, m_services.api, m_services.defaults,
                                              m_services.clock, std::move(date));
}

std::unique_ptr<UpNextMealCardModel>
DayScreens::upNextMeal(UpNextMealCardModel::Inputs inputs) const {
    return std::make_unique<UpNextMealCardModel>(m_services.api, std::move(inputs));
}

std::unique_ptr<UpNextTrainingModel>
DayScreens::upNextTraining(UpNextTrainingModel::Inputs inputs) const {
    return std::make_unique<UpNextTrainingModel>(std::move(inputs), m_services.api,
                                                 m_services.clock);
}

std::unique_ptr<CatchUpSheetModel>
DayScreens::catchUp(DayStateStore* dayState, QString date,
                    std::function<void(const QString&)> onAddSomething,
                    std::function<void()> dismiss) const {
    // This is the sheet's own Services record, filled by position: the scheduler comes before the
    // clock here, the reverse of their order in DayScreens::Services.
    return std::make_unique<CatchUpSheetModel>(
        CatchUpSheetModel::Services{dayState, m_services.api, m_services.scheduler,
                                    m_services.clock},
        std::move(date), std::move(onAddSomething), std::move(dismiss));
}

std::unique_ptr<MyDayEditorModel> DayScreens::myDayEditor(MyDayEditorModel::Inputs inputs) const {
    // The scheduler is passed on even when the app gave none, so the editor can receive a null
    // one.
    return std::make_unique<MyDayEditorModel>(m_services.api, m_services.scheduler,
                                              std::move(inputs), nullptr, m_services.clock);
}

std::unique_ptr<AddToMyDayModel>
DayScreens::addToMyDay(DayStructureStore* store,
                       std::function<void(const ProposedSlot&)> onAddDraft) const {
    // The model comes from its own make() rather than make_unique, with a default-built third
    // argument. `store` is forwarded unchecked, since having none is a valid case.
    return AddToMyDayModel::make(m_services.api, store, {}, std::move(onAddDraft));
}

std::unique_ptr<DayTypeChipModel> DayScreens::dayTypeChips(DayStateStore* dayState,
                                                           QString date) const {
    return std::make_unique<DayTypeChipModel>(dayState, m_services.api, m_services.clock,
                                              std::move(date));
}

std::unique_ptr<ChatHeaderModel> DayScreens::chatHeader(DayScreenHost* host,
                                                        DayStateStore* dayState) const {
    // Takes nothing from the services: the header lives off the host and the store alone.
    return std::make_unique<ChatHeaderModel>(host, dayState);
}

std::unique_ptr<SlotSkipButtonModel> DayScreens::slotSkip(SlotSkipInputs inputs) const {
    return std::make_unique<SlotSkipButtonModel>(m_services.api, std::move(inputs));
}

std::unique_ptr<DayScreenModel> DayScreens::dayScreen(DayScreenHost* host,
                                                      DayStateStore* dayState) const {
    return std::make_unique<DayScreenModel>(host, dayState, m_services.api, m_services.defaults,
                                            m_services.clock, m_services.scheduler);
}

std::unique_ptr<DayStructureSetupModel>
DayScreens::daySetup(DayStateStore* dayState, std::function<void()> onStructureChanged) const {
    return std::make_unique<DayStructureSetupModel>(
        dayState, m_services.api, std::move(onStructureChanged), nullptr, m_services.clock);
}

std::unique_ptr<DayCompleteModel> DayScreens::dayComplete() const {
    // Needs no store and no date, so the card itself cannot tell which day it closes.
    return std::make_unique<DayCompleteModel>(m_services.defaults, m_services.scheduler);
}

std::unique_ptr<RepeatTomorrowModel> DayScreens::repeatTomorrow(DayStateStore* dayState,
                                                                QString date) const {
    return std::make_unique<RepeatTomorrowModel>(dayState, m_services.api, m_services.clock,
                                                 std::move(date));
}

CheckupFormModel* DayScreens::checkupForm(DayStateStore* dayState, const QString& date,
                                          std::optional<QString> slotKey,
                                          std::function<void()> onSaved) const {
    // Calling an empty std::function throws std::bad_function_call, so a missing factory is
    // answered with null, which callers have to expect.
    if (!m_services.checkupForm)
        return nullptr;
    // The pointer is passed through without taking ownership. The model deletes itself after its
    // closing save, so a smart pointer around it would delete it a second time.
    return m_services.checkupForm(dayState, date, std::move(slotKey), std::move(onSaved));
}

std::function<CheckupFormModel*(const QString& date, std::optional<QString> slotKey,
                                std::function<void()> onSaved)>
DayScreens::checkupForms(DayStateStore* dayState) const {
    // Captures a copy of the factory instead of `this`, so the closure still works after the
    // DayScreens it came from is gone. The QPointer turns null when the store is destroyed, where
    // a plain pointer would dangle.
    return [screens = *this, store = QPointer<DayStateStore>(dayState)](
               const QString& date, std::optional<QString> slotKey,
               std::function<void()> onSaved) -> CheckupFormModel* {
        return screens.checkupForm(store, date, std::move(slotKey), std::move(onSaved));
    };
}

MealDeviationModelFactory DayScreens::mealDeviations() const {
    // Only the client's pointer is captured, so the closure does not depend on this factory's
    // lifetime, but the client has to outlive it.
    return [api = m_services.api](MealDeviationModel::Inputs inputs) {
        return std::make_unique<MealDeviationModel>(std::move(inputs), api);
    };
}
