#pragma once

#include "chat/UIMessage.h"
#include "chat/tools/CardActionRecord.h"
#include "chat/tools/ProposeFoodEstimateResponse.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DayStateStore;

// How one assistant part is shown, decided without a window: which tool row
// a name matches, whether its result model reads, and the card states that
// follow from the card-action record of the call.
namespace AssistantPartDispatch {

// One row of the tool table, in the order the names are tested.
struct ToolRow {
    int number = 0;
    QStringList names;
    QString caption;      // shown when no model reads
    bool refusal = false; // a missing model is first read as a food refusal
};

const QList<ToolRow>& toolRows();
// The first row naming `toolName` exactly; null for none.
const ToolRow* match(const QString& toolName);

// Whether the row's result model reads from the part; nothing when the model
// of that row is not built in this app yet.
std::optional<bool> modelReads(const ToolRow& row, const UIMessage::ToolPart& part);

enum class ToolView {
    pendingPill,
    errorPill,
    placeholderPill,
    refusalPill,
    captionPill,
    card
};

struct ToolDecision {
    ToolView view = ToolView::placeholderPill;
    QString text; // the pill's text; the tool name for the placeholder
    const ToolRow* row = nullptr;
};

// The state is looked at before the output; `hasCard` says whether a card of
// the tool name is built. A model that reads without a card shows the
// placeholder.
ToolDecision decide(const UIMessage::ToolPart& part,
                    const std::function<bool(const QString&)>& hasCard);

// The model of a "proposeFoodEstimate" call: its output read as the wire
// record itself; nothing when it does not read.
std::optional<ProposeFoodEstimateResponse> proposeFoodEstimateModel(const JSONValue& output);

// The type of a `done` record of the call; nothing for none, `pending` or
// `failed`.
std::optional<QString> doneActionType(const QMap<QString, CardActionRecord>& records,
                                      const QString& callId);

struct ProposedPlanState {
    bool isSaved = false;
    bool isEaten = false;
    bool isDiscarded = false;
    friend bool operator==(const ProposedPlanState&, const ProposedPlanState&) = default;
};
// `planFullyVerified` is asked only for a saved plan not eaten by its action.
ProposedPlanState proposedPlanState(const std::optional<QString>& doneType,
                                    const std::function<bool()>& planFullyVerified);

struct CommittedPlanState {
    bool isEaten = false;
    bool isDiscarded = false;
    friend bool operator==(const CommittedPlanState&, const CommittedPlanState&) = default;
};
// `planFullyVerified` is asked only when there is no `done` record.
CommittedPlanState committedPlanState(const std::optional<QString>& doneType,
                                      const std::function<bool()>& planFullyVerified);

// Whether the day the day-state store holds is the plan's day: a plan
// without a date belongs to whatever day is loaded.
bool isPlanDay(const std::optional<QString>& loadedDate, const std::optional<QString>& planDate);

// What the plan cards read of the day a day-state store holds, asked when
// they draw or act: whether it is a plan's day (isPlanDay), whether its plan
// is all verified, and the ids of its unverified entries in plan order. Each
// answers false or nothing once the store is gone, or without one.
struct PlanDayReads {
    std::function<bool(const std::optional<QString>& planDate)> holdsPlanDay;
    std::function<bool()> planFullyVerified;
    std::function<QStringList()> unverifiedEntryIds;
};
PlanDayReads planDayReads(DayStateStore* day);

} // namespace AssistantPartDispatch
