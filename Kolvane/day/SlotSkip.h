#pragma once

#include "day/DayActiveTargetType.h"
#include "day/DayAvailableTargetType.h"
#include "day/DaySlotInstance.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class SlotSkipSheetModel;

// Takes back what a slot card announced (a skip, a logged meal). It reports no
// error: a failed undo is silent, and the owner reloads the day either way.
using SlotUndo = std::function<QCoro::Task<>()>;

// The three slot requests. None of them raises the history refresh: whoever
// needs the day again reloads it through its own callbacks.
namespace SlotRequests {

// Sends skip-slot. Returns the envelope's error (none on success); a failed
// request, status or decoding is thrown as APIError.
QCoro::Task<std::optional<QString>> skip(APIClient* api, QString slotId, QString date);

// The undo of a skip: unskip-slot for the slot and day, then, when the skip
// also switched the day type, set-day-type back to the type that was in force
// before. Every failure is swallowed.
SlotUndo undoSkip(APIClient* api, QString slotId, QString date,
                  std::optional<QString> restoreTargetTypeId = std::nullopt);

} // namespace SlotRequests

// What a skip control is made with, whichever card places it.
struct SlotSkipInputs {
    DaySlotInstance slot;
    QList<DayAvailableTargetType> availableTargetTypes;
    std::optional<DayActiveTargetType> activeTargetType;
    QString date;                            // day key
    std::function<void(SlotUndo)> onSkipped; // once per successful skip
    std::function<void()> onMove;            // "Move to another time" in the sheet
};

namespace SlotSkipRules {

// A training slot on a day that offers two or more day types: the skip goes
// through the sheet, which can also switch the day to a rest day.
bool offersRestDay(const DaySlotInstance& slot, const QList<DayAvailableTargetType>& types);

// The type "Skip and switch to rest day" switches to: the first type the
// backend does not pick for training days; else the first that is not the
// active one (the first of all with none active); else none.
std::optional<DayAvailableTargetType>
restTargetType(const QList<DayAvailableTargetType>& types,
               const std::optional<DayActiveTargetType>& active);

} // namespace SlotSkipRules

// The "Skip today" control of the up-next cards. One tap skips the slot at
// once, or opens the sheet for a training slot on a day with day types to
// choose from. The request runs in a task that holds a copy of the inputs and
// the state, so it completes, and a success still reaches onSkipped, when the
// model went away meanwhile. GUI thread only.
class SlotSkipButtonModel {
public:
    SlotSkipButtonModel(APIClient* api, SlotSkipInputs inputs);
    ~SlotSkipButtonModel();
    SlotSkipButtonModel(const SlotSkipButtonModel&) = delete;
    SlotSkipButtonModel& operator=(const SlotSkipButtonModel&) = delete;

    const SlotSkipInputs& inputs() const { return m_inputs; }
    APIClient* api() const { return m_api; }
    bool inFlight() const { return m_state->inFlight; }
    bool showSheet() const { return m_state->showSheet; }
    QString accessibleLabel() const;

    // Called after each change of inFlight or showSheet.
    void setOnChange(std::function<void()> onChange);
    // The sheet's model, over the same client, with the inputs the presenter
    // gives it.
    std::unique_ptr<SlotSkipSheetModel> makeSheetModel(SlotSkipInputs inputs) const;

    void tap();
    // What the sheet reports.
    void sheetSkipped(SlotUndo undo);
    void sheetMoved();
    void sheetDismissed();

private:
    struct State {
        bool inFlight = false;
        bool showSheet = false;
        std::function<void()> changed;
        void notify() const {
            if (changed)
                changed();
        }
    };
    static QCoro::Task<> skipNow(APIClient* api, SlotSkipInputs inputs,
                                 std::shared_ptr<State> state);

    APIClient* m_api;
    SlotSkipInputs m_inputs;
    std::shared_ptr<State> m_state;
};

// The half-height sheet of a training slot's skip: skip and switch to a rest
// day, skip and keep the day, or move the slot. Sends the skip (and the day
// type switch) itself and keeps its own error line; a running skip outlives
// the sheet like the button's does.
class SlotSkipSheetModel {
public:
    struct Option {
        QString title;
        std::optional<QString> subtitle;
        bool emphasized = false;
        enum class Action {
            skipAndRest,
            skipKeep,
            move
        } action = Action::skipKeep;
    };

    static constexpr const char* failureText =
        "Could not skip. Check your connection and try again.";

    SlotSkipSheetModel(APIClient* api, SlotSkipInputs inputs);
    ~SlotSkipSheetModel();
    SlotSkipSheetModel(const SlotSkipSheetModel&) = delete;
    SlotSkipSheetModel& operator=(const SlotSkipSheetModel&) = delete;

    const SlotSkipInputs& inputs() const { return m_inputs; }
    bool inFlight() const { return m_state->inFlight; }
    const std::optional<QString>& errorText() const { return m_state->errorText; }
    QString title() const;
    QList<Option> options() const;

    void setOnChange(std::function<void()> onChange);

    // Runs the option's action; the skip itself runs on in its own task.
    void choose(Option::Action action);
    QCoro::Task<> performSkip(bool switchToRest);
    void moveToAnotherTime();

private:
    struct State {
        bool inFlight = false;
        std::optional<QString> errorText;
        std::function<void()> changed;
        void notify() const {
            if (changed)
                changed();
        }
    };
    static QCoro::Task<> run(APIClient* api, SlotSkipInputs inputs, std::shared_ptr<State> state,
                             bool switchToRest);

    APIClient* m_api;
    SlotSkipInputs m_inputs;
    std::shared_ptr<State> m_state;
};
