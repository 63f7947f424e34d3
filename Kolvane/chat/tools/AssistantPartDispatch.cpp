/*
 * Decides how a tool call in an assistant message is shown and works out the state of meal plan
 * cards. decide looks up the tool's row by name, lets modelReads try the output against that
 * tool's model, and picks a card or one of the pills. The plan functions combine a recorded card
 * action, found by doneActionType, with what the day store says about the plan's entries;
 * planDayReads supplies those store reads as callbacks.
 */
#include "chat/tools/AssistantPartDispatch.h"

#include "chat/tools/AutoAddUsdaFoodOutput.h"
#include "chat/tools/CheckupCardData.h"
#include "chat/tools/CommitFoodEstimateOutput.h"
#include "chat/tools/CommitMealPlanOutput.h"
#include "chat/tools/CommitRecipeOutput.h"
#include "chat/tools/ConfirmFoodAddOutput.h"
#include "chat/tools/ConfirmMemoryOutput.h"
#include "chat/tools/DeleteMealEntriesOutput.h"
#include "chat/tools/FoodToolRefusal.h"
#include "chat/tools/GetFoodDetailsOutput.h"
#include "chat/tools/GetMacroTargetsOutput.h"
#include "chat/tools/GetTodayTotalsOutput.h"
#include "chat/tools/LanguagePromptOutput.h"
#include "chat/tools/LookupUsdaFoodOutput.h"
#include "chat/tools/ProposeFoodAddOutput.h"
#include "chat/tools/ProposeMealPlanOutput.h"
#include "chat/tools/ProposeMemoryOutput.h"
#include "chat/tools/ProposeRecipeOutput.h"
#include "chat/tools/SearchFoodsOutput.h"
#include "chat/tools/SetDayTypeOutput.h"
#include "chat/tools/SetMacroTargetsOutput.h"
#include "chat/tools/ToolJson.h"
#include "chat/tools/UpdateFoodOutput.h"
#include "chat/tools/UpdateMealEntriesOutput.h"
#include "chat/tools/VerifyMealEntriesOutput.h"
#include "day/AddMealEntriesOutput.h"
#include "day/DayStateStore.h"
#include "day/GetMealPlanOutput.h"

namespace AssistantPartDispatch {

// Built on first use and kept for the rest of the program, so the row pointers that match and
// decide hand out stay valid. Each number selects the case in modelReads that parses the tool's
// output, so a new row needs a case there too.
const QList<ToolRow>& toolRows() {
    static const QList<ToolRow> rows = [] {
        // The last argument marks tools whose output may be a refusal instead of a result; decide
        // looks for one only in those rows.
        const auto row = [](int n, QStringList names, const char* caption, bool refusal = false) {
            return ToolRow{n, std::move(names), QString::fromUtf8(caption), refusal};
        };
        return QList<ToolRow>{
            row(1, {"proposeMemory"}, "Couldn't render memory."),
            row(2, {"confirmMemory"}, "Couldn't render memory."),
            row(3, {"addMealEntries"}, "Couldn't render result."),
            row(4, {"proposeMealPlan"}, "Couldn't render plan."),
            row(5, {"getMealPlan"}, "Couldn't render day summary."),
            row(6, {"getTodayTotals"}, "Couldn't render totals."),
            row(7, {"proposeLanguagePreference"}, "Couldn't render language prompt."),
            row(8, {"setMacroTargets"}, "Couldn't render targets."),
            row(9, {"setDayType"}, "Couldn't render day type."),
            row(10, {"confirmFoodAdd"}, "Couldn't render new food.", true),
            row(11, {"proposeFoodAdd"}, "Couldn't render proposed food.", true),
            row(12, {"searchFoods"}, "Couldn't render search results."),
            row(13, {"updateMealEntries"}, "Couldn't render updates."),
            row(14, {"getMacroTargets"}, "Couldn't render targets."),
            row(15, {"commitRecipe"}, "Couldn't render new recipe."),
            row(16, {"proposeRecipe"}, "Couldn't render recipe preview."),
            row(17, {"lookupUsdaFood"}, "Couldn't render USDA results."),
            row(18, {"autoAddUsdaFood"}, "Couldn't render USDA add."),
            row(19, {"proposeFoodEstimate"}, "Couldn't render estimate."),
            row(20, {"commitFoodEstimate", "confirmFoodEstimate"},
                "Couldn't render logged estimate."),
            row(21, {"commitMealPlan"}, "Couldn't render committed plan."),
            row(22, {"verifyMealEntries"}, "Couldn't render verification."),
            row(23, {"logCheckup"}, "Couldn't render checkup."),
            row(24, {"updateFood"}, "Couldn't render food update.", true),
            row(25, {"getFoodDetails"}, "Couldn't render food details."),
            row(26, {"deactivateFood"}, "Couldn't render food removal."),
            row(27, {"deleteMealEntries"}, "Couldn't render deletion."),
        };
    }();
    return rows;
}

// Compares whole names, case included: "searchfoods" matches nothing. Both names of row 20 lead to
// the same row. Null means the tool is unknown, which callers must check.
const ToolRow* match(const QString& toolName) {
    for (const ToolRow& row : toolRows()) {
        if (row.names.contains(toolName, Qt::CaseSensitive))
            return &row;
    }
    return nullptr;
}

// Has three answers: true when the model reads the output, false when it doesn't or there is no
// output, and nothing when the row's number has no case below.
std::optional<bool> modelReads(const ToolRow& row, const UIMessage::ToolPart& part) {
    if (!part.output)
        return false;
    const JSONValue& output = *part.output;
    // The parsed models are thrown away, since only whether they read matters here. Cases that
    // pass part.input use models that take the call's arguments as well as its output.
    switch (row.number) {
    case 1:
        return ProposeMemoryOutput::fromToolOutput(output).has_value();
    case 2:
        return ConfirmMemoryOutput::fromToolOutput(output).has_value();
    case 3:
        return ToolJson::read(
                   output,
                   [](const JsonReader& json) { return AddMealEntriesOutput::fromJson(json); })
            .has_value();
    case 4:
        return ProposeMealPlanOutput::fromToolOutput(output, part.callId).has_value();
    case 5:
        return GetMealPlanOutput::fromToolOutput(output).has_value();
    case 6:
        return GetTodayTotalsOutput::fromToolOutput(output).has_value();
    case 7:
        return LanguagePromptOutput::fromToolOutput(output).has_value();
    case 8:
        return SetMacroTargetsOutput::fromTool(part.input, output).has_value();
    case 9:
        return SetDayTypeOutput::fromToolOutput(output).has_value();
    case 10:
        return ConfirmFoodAddOutput::fromTool(part.input, output).has_value();
    case 11:
        return ProposeFoodAddOutput::fromTool(part.input, output).has_value();
    case 12:
        return SearchFoodsOutput::fromTool(part.input, output).has_value();
    case 13:
        return UpdateMealEntriesOutput::fromTool(part.input, output).has_value();
    case 14:
        return GetMacroTargetsOutput::fromToolOutput(output).has_value();
    case 15:
        return CommitRecipeOutput::fromTool(part.input, output).has_value();
    case 16:
        return ProposeRecipeOutput::fromToolOutput(output).has_value();
    case 17:
        return LookupUsdaFoodOutput::fromTool(part.input, output).has_value();
    case 18:
        return AutoAddUsdaFoodOutput::fromTool(part.input, output).has_value();
    case 19:
        return proposeFoodEstimateModel(output).has_value();
    case 20:
        return CommitFoodEstimateOutput::fromTool(part.input, output).has_value();
    case 21:
        return CommitMealPlanOutput::fromTool(part.input, output).has_value();
    case 22:
        return VerifyMealEntriesOutput::fromToolOutput(output).has_value();
    case 23:
        return CheckupCardData::fromToolOutput(output).has_value();
    case 24:
        return UpdateFoodOutput::fromTool(part.input, output).has_value();
    case 25:
        return GetFoodDetailsOutput::fromToolOutput(output).has_value();
    case 26:
        return DeactivateFoodOutput::fromToolOutput(output).has_value();
    case 27:
        return DeleteMealEntriesOutput::fromToolOutput(output).has_value();
    default:
        return std::nullopt;
    }
}

ToolDecision decide(const UIMessage::ToolPart& part,
                    const std::function<bool(const QString&)>& hasCard) {
    using Kind = UIMessage::ToolState::Kind;
    // Pending and failed calls are settled before the output is looked at. Their row may be null,
    // as an unknown tool still gets its pill.
    if (part.state.kind == Kind::pending)
        return {ToolView::pendingPill, part.name, match(part.name)};
    if (part.state.kind == Kind::error)
        return {ToolView::errorPill, part.state.text, match(part.name)};
    const ToolRow* row = match(part.name);
    // From here on both the row and the output are set, which the dereferences below rely on.
    if (!part.output || !row)
        return {ToolView::placeholderPill, part.name, row};

    const std::optional<bool> reads = modelReads(*row, part);
    // An empty optional equals neither true nor false, so "reads == false" means a failed parse
    // and "!reads" means that no model was tried. Writing !reads for both would let a failed parse
    // through, because that optional does hold a value.
    if (reads == false || (!reads && row->refusal)) {
        if (row->refusal) {
            // Tried only after the result model has not read the output, so a readable result wins
            // over a refusal. When it is no refusal either, a failed parse ends in the row's
            // caption.
            if (const auto refusal = FoodToolRefusal::fromToolOutput(*part.output))
                return {ToolView::refusalPill, refusal->message(), row};
        }
        if (reads == false)
            return {ToolView::captionPill, row->caption, row};
    }
    // A card needs both a readable output and a caller that draws it. An empty hasCard counts as
    // no card and is tested first, since calling an empty std::function throws.
    if (reads == true && hasCard && hasCard(part.name))
        return {ToolView::card, {}, row};
    // A known tool whose card the app does not draw yet says so in words,
    // never with the tool's name.
    return {ToolView::captionPill, row->caption, row};
}

// Also the test behind row 19 in modelReads, so the decision and a caller that needs the model
// parse the output the same way.
std::optional<ProposeFoodEstimateResponse> proposeFoodEstimateModel(const JSONValue& output) {
    return ToolJson::read(
        output, [](const JsonReader& json) { return ProposeFoodEstimateResponse::fromJson(json); });
}

// A call with no record and one whose action is not done both give nothing, so the plan states
// below treat an unfinished action as no action.
std::optional<QString> doneActionType(const QMap<QString, CardActionRecord>& records,
                                      const QString& callId) {
    const auto it = records.constFind(callId);
    if (it == records.constEnd() || it->status != CardActionRecord::Status::done)
        return std::nullopt;
    return it->type;
}

ProposedPlanState proposedPlanState(const std::optional<QString>& doneType,
                                    const std::function<bool()>& planFullyVerified) {
    ProposedPlanState state;
    // An empty doneType equals none of these strings, so without a finished action all three flags
    // are false.
    const bool eatenByAction = doneType == QStringLiteral("commitAndEat");
    state.isSaved = doneType == QStringLiteral("commitPlan") || eatenByAction;
    state.isDiscarded = doneType == QStringLiteral("discarded");
    // "commitAndEat" settles it without asking the store. "commitPlan" counts as eaten once the
    // callback says that the entries are verified; a plan not saved doesn't ask, and an empty
    // callback counts as no.
    state.isEaten = eatenByAction || (state.isSaved && planFullyVerified && planFullyVerified());
    return state;
}

CommittedPlanState committedPlanState(const std::optional<QString>& doneType,
                                      const std::function<bool()>& planFullyVerified) {
    CommittedPlanState state;
    state.isDiscarded = doneType == QStringLiteral("discarded");
    // Any finished action counts as eaten at first, and the next line takes "discarded" back out.
    // With no action the callback decides, so a discarded plan stays uneaten without the store
    // being asked.
    const bool eaten = doneType.has_value() || (planFullyVerified && planFullyVerified());
    state.isEaten = eaten && !state.isDiscarded;
    return state;
}

bool isPlanDay(const std::optional<QString>& loadedDate, const std::optional<QString>& planDate) {
    // A plan without a date fits whatever day is loaded, even none. With a date, the strings must
    // be equal, so a store with no loaded date doesn't match.
    if (!planDate || planDate->isEmpty())
        return true;
    return loadedDate == planDate;
}

PlanDayReads planDayReads(DayStateStore* day) {
    // The callbacks copy this QPointer, not the raw pointer, so they may outlive the store: once
    // it is destroyed they answer false or an empty list. They read the store at each call, so the
    // answers follow its current state.
    const QPointer<DayStateStore> store(day);
    PlanDayReads reads;
    reads.holdsPlanDay = [store](const std::optional<QString>& planDate) {
        // The store is checked first, so without one even a plan with no date gets false.
        return store && isPlanDay(store->loadedDate(), planDate);
    };
    reads.planFullyVerified = [store] { return store && store->allPlanEntriesVerified(); };
    reads.unverifiedEntryIds = [store] {
        return store ? QStringList(store->unverifiedPlanEntryIds()) : QStringList();
    };
    return reads;
}

} // namespace AssistantPartDispatch
