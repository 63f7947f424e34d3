/*
 * Sends the requests that skip a day's slot and builds the function that takes the skip back, with
 * two view models on top. The button either skips at once or, when a rest day can be offered, only
 * opens a sheet whose own model sends the skip. Each model keeps its flags in a State held by
 * shared_ptr that the running coroutine shares, so a request can finish after the model is
 * destroyed. Both set inFlight, await the skip, hand an undo to onSkipped on success, then clear
 * inFlight and notify.
 */
#include "day/SlotSkip.h"

#include "day/DayEndpoints.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/SlotEndpoints.h"
#include "platform/Haptics.h"

#include <QCoreApplication>

namespace {

// Arguments are taken by value, so the coroutine's frame owns them and the SlotUndo that started
// it may be destroyed while a request is pending.
QCoro::Task<> unskipThenRestore(APIClient* api, QString slotId, QString date,
                                std::optional<QString> restoreTargetTypeId) {
    try {
        co_await api->request(Endpoints::unskipSlot(slotId, date));
    } catch (const std::exception&) {
    }
    // Reached whether or not the unskip failed: each request has its own try block, so a lost
    // unskip does not stop the day type from going back.
    if (!restoreTargetTypeId)
        co_return;
    try {
        co_await api->request(Endpoints::setDayType(*restoreTargetTypeId, date));
    } catch (const std::exception&) {
    }
}

} // namespace

// The two kinds of failure stay apart: a refusal inside the envelope is the returned string, while
// whatever request throws passes through. Both callers therefore check the result and catch.
QCoro::Task<std::optional<QString>> SlotRequests::skip(APIClient* api, QString slotId,
                                                       QString date) {
    const auto envelope = co_await api->request(Endpoints::skipSlot(slotId, date));
    co_return envelope.error;
}

SlotUndo SlotRequests::undoSkip(APIClient* api, QString slotId, QString date,
                                std::optional<QString> restoreTargetTypeId) {
    return [api, slotId, date, restoreTargetTypeId] {
        return unskipThenRestore(api, slotId, date, restoreTargetTypeId);
    };
}

bool SlotSkipRules::offersRestDay(const DaySlotInstance& slot,
                                  const QList<DayAvailableTargetType>& types) {
    return types.size() >= 2 && slot.slotType == DaySlotType::training;
}

// The first type without inferOnTraining wins even when it is already the active one, so a caller
// must compare ids before treating the result as a change. With types A and B both inferred on
// training and A active, the first loop finds nothing and the last returns B.
std::optional<DayAvailableTargetType>
SlotSkipRules::restTargetType(const QList<DayAvailableTargetType>& types,
                              const std::optional<DayActiveTargetType>& active) {
    for (const DayAvailableTargetType& type : types) {
        if (!type.inferOnTraining)
            return type;
    }
    if (!active)
        return types.isEmpty() ? std::nullopt : std::optional(types.first());
    for (const DayAvailableTargetType& type : types) {
        if (type.id != active->id)
            return type;
    }
    return std::nullopt;
}

// --- The button ---------------------------------------------------------------

SlotSkipButtonModel::SlotSkipButtonModel(APIClient* api, SlotSkipInputs inputs)
    : m_api(api)
    , m_inputs(std::move(inputs))
    , m_state(std::make_shared<State>()) {}

std::unique_ptr<SlotSkipSheetModel>
SlotSkipButtonModel::makeSheetModel(SlotSkipInputs inputs) const {
    return std::make_unique<SlotSkipSheetModel>(m_api, std::move(inputs));
}

SlotSkipButtonModel::~SlotSkipButtonModel() {
    // A skip still running keeps the state; it must not call into a view
    // that is gone.
    m_state->changed = nullptr;
}

QString SlotSkipButtonModel::accessibleLabel() const {
    return QCoreApplication::translate("SlotSkipButton", "Skip %1 today").arg(m_inputs.slot.name);
}

void SlotSkipButtonModel::setOnChange(std::function<void()> onChange) {
    m_state->changed = std::move(onChange);
}

// While a skip runs, further taps are dropped. Opening the sheet sends nothing; the request comes
// from the sheet's model.
void SlotSkipButtonModel::tap() {
    if (m_state->inFlight)
        return;
    if (SlotSkipRules::offersRestDay(m_inputs.slot, m_inputs.availableTargetTypes)) {
        m_state->showSheet = true;
        m_state->notify();
        return;
    }
    skipNow(m_api, m_inputs, m_state);
}

void SlotSkipButtonModel::sheetSkipped(SlotUndo undo) {
    m_state->showSheet = false;
    m_state->notify();
    // The inputs are copied first: the callback may end this model's card.
    const auto onSkipped = m_inputs.onSkipped;
    if (onSkipped)
        onSkipped(std::move(undo));
}

void SlotSkipButtonModel::sheetMoved() {
    m_state->showSheet = false;
    m_state->notify();
    const auto onMove = m_inputs.onMove;
    if (onMove)
        onMove();
}

void SlotSkipButtonModel::sheetDismissed() {
    // A dismissal that follows sheetSkipped or sheetMoved finds the flag already false and does
    // not notify again.
    if (!m_state->showSheet)
        return;
    m_state->showSheet = false;
    m_state->notify();
}

// Static, with its own copies of the inputs and the state pointer, so nothing here touches the
// model after a suspension. A null client or a running skip ends it before any flag changes.
QCoro::Task<> SlotSkipButtonModel::skipNow(APIClient* api, SlotSkipInputs inputs,
                                           std::shared_ptr<State> state) {
    if (state->inFlight || !api)
        co_return;
    state->inFlight = true;
    state->notify();
    bool skipped = false;
    try {
        const std::optional<QString> error =
            co_await SlotRequests::skip(api, inputs.slot.slotId, inputs.date);
        skipped = !error.has_value();
    } catch (const std::exception&) {
        skipped = false;
    }
    if (skipped) {
        Haptics::impact(HapticImpactStyle::light);
        // No type to restore is passed, since this path does not switch the day type. inFlight is
        // still true during the callback, so a tap made from it is ignored.
        if (inputs.onSkipped)
            inputs.onSkipped(SlotRequests::undoSkip(api, inputs.slot.slotId, inputs.date));
    }
    state->inFlight = false;
    state->notify();
}

// --- The sheet ------------------------------------------------------------------

SlotSkipSheetModel::SlotSkipSheetModel(APIClient* api, SlotSkipInputs inputs)
    : m_api(api)
    , m_inputs(std::move(inputs))
    , m_state(std::make_shared<State>()) {}

SlotSkipSheetModel::~SlotSkipSheetModel() {
    m_state->changed = nullptr;
}

void SlotSkipSheetModel::setOnChange(std::function<void()> onChange) {
    m_state->changed = std::move(onChange);
}

QString SlotSkipSheetModel::title() const {
    return QStringLiteral("No ") + m_inputs.slot.name + QStringLiteral(" today?");
}

QList<SlotSkipSheetModel::Option> SlotSkipSheetModel::options() const {
    if (!SlotSkipRules::offersRestDay(m_inputs.slot, m_inputs.availableTargetTypes))
        return {{QStringLiteral("Skip today"), std::nullopt, false, Option::Action::skipKeep}};
    const auto rest =
        SlotSkipRules::restTargetType(m_inputs.availableTargetTypes, m_inputs.activeTargetType);
    return {
        {QStringLiteral("Skip and switch to rest day"),
         rest ? std::optional(rest->description) : std::nullopt, true, Option::Action::skipAndRest},
        {QStringLiteral("Skip, keep today as is"), QStringLiteral("Targets stay the same."), false,
         Option::Action::skipKeep},
        {QStringLiteral("Move to another time"), QStringLiteral("Keep it in today, just later."),
         false, Option::Action::move},
    };
}

// QCoro tasks start at once and run on when their handle is dropped, so the task returned by
// performSkip need not be kept.
void SlotSkipSheetModel::choose(Option::Action action) {
    switch (action) {
    case Option::Action::skipAndRest:
        performSkip(true);
        break;
    case Option::Action::skipKeep:
        performSkip(false);
        break;
    case Option::Action::move:
        moveToAnotherTime();
        break;
    }
}

QCoro::Task<> SlotSkipSheetModel::performSkip(bool switchToRest) {
    return run(m_api, m_inputs, m_state, switchToRest);
}

void SlotSkipSheetModel::moveToAnotherTime() {
    Haptics::impact(HapticImpactStyle::light);
    const auto onMove = m_inputs.onMove;
    if (onMove)
        onMove();
}

// The day type is switched only after the skip has succeeded. A failed skip ends with errorText
// set and onSkipped not called; a switch that throws is swallowed and the skip still counts as
// done.
QCoro::Task<> SlotSkipSheetModel::run(APIClient* api, SlotSkipInputs inputs,
                                      std::shared_ptr<State> state, bool switchToRest) {
    if (state->inFlight || !api)
        co_return;
    state->inFlight = true;
    state->errorText.reset();
    state->notify();
    bool skipped = false;
    try {
        const std::optional<QString> error =
            co_await SlotRequests::skip(api, inputs.slot.slotId, inputs.date);
        // An envelope error takes the road of a thrown server error.
        if (error)
            throw APIError::server(200, *error);
        skipped = true;
    } catch (const std::exception&) {
        skipped = false;
    }
    if (!skipped) {
        state->errorText = QString::fromLatin1(failureText);
        state->inFlight = false;
        state->notify();
        co_return;
    }
    // The type that was in force before a switch, so that the undo can put
    // it back; none when nothing was switched or the switch failed.
    std::optional<QString> restore;
    const auto rest =
        SlotSkipRules::restTargetType(inputs.availableTargetTypes, inputs.activeTargetType);
    if (switchToRest && rest) {
        try {
            const auto answer = co_await api->request(Endpoints::setDayType(rest->id, inputs.date));
            // An answer without ok counts as switched; only an explicit false does not.
            const bool switched = answer.ok.value_or(true);
            // With active type T and rest type R, the undo gets T. When both ids are equal there
            // is no change to take back, and with no active type there is nothing to go back to,
            // so restore stays empty.
            if (switched && inputs.activeTargetType && inputs.activeTargetType->id != rest->id)
                restore = inputs.activeTargetType->id;
        } catch (const std::exception&) {
        }
    }
    Haptics::impact(HapticImpactStyle::light);
    if (inputs.onSkipped)
        inputs.onSkipped(
            SlotRequests::undoSkip(api, inputs.slot.slotId, inputs.date, std::move(restore)));
    state->inFlight = false;
    state->notify();
}
