/*
 * Turns the output of a chat tool call into the widget that shows it. A table maps each tool name
 * to an entry with two functions, one that makes a card and one that updates a kept card; both
 * decode the part into a model and turn the model and the context into the card's fields. Buttons
 * reach the chat through the context's actions, which are looked up again at each press and may be
 * gone by then. The host widget holds one call's card, reuses it where the entry allows, and
 * otherwise replaces it with a new card or a text pill.
 */
#include "chat/tools/views/ToolCardRegistry.h"

#include "chat/tools/AssistantPartDispatch.h"
#include "chat/tools/ConfirmMemoryOutput.h"
#include "chat/tools/GetTodayTotalsOutput.h"
#include "chat/tools/ProposeMemoryOutput.h"
#include "chat/tools/ToolJson.h"
#include "chat/tools/views/AutoAddUsdaFoodCard.h"
#include "chat/tools/views/CheckupCard.h"
#include "chat/tools/views/CommitFoodEstimateCard.h"
#include "chat/tools/views/CommitMealPlanCard.h"
#include "chat/tools/views/CommitRecipeCard.h"
#include "chat/tools/views/ConfirmFoodAddCard.h"
#include "chat/tools/views/DaySummaryToolCard.h"
#include "chat/tools/views/DeactivateFoodCard.h"
#include "chat/tools/views/DeleteMealEntriesCard.h"
#include "chat/tools/views/GetFoodDetailsCard.h"
#include "chat/tools/views/GetMacroTargetsCard.h"
#include "chat/tools/views/LanguagePromptCard.h"
#include "chat/tools/views/LogResultCard.h"
#include "chat/tools/views/LookupUsdaFoodCard.h"
#include "chat/tools/views/MealPlanCard.h"
#include "chat/tools/views/MemoryConfirmCard.h"
#include "chat/tools/views/MemoryProposeCard.h"
#include "chat/tools/views/ProposeFoodAddCard.h"
#include "chat/tools/views/ProposeFoodEstimateCard.h"
#include "chat/tools/views/ProposeRecipeCard.h"
#include "chat/tools/views/SearchFoodsCard.h"
#include "chat/tools/views/SetDayTypeCard.h"
#include "chat/tools/views/SetMacroTargetsCard.h"
#include "chat/tools/views/TodayCard.h"
#include "chat/tools/views/ToolCardPill.h"
#include "chat/tools/views/UpdateFoodCard.h"
#include "chat/tools/views/UpdateMealEntriesCard.h"
#include "chat/tools/views/VerifyMealEntriesCard.h"
#include "day/AddMealEntriesOutput.h"

#include <QHash>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using Part = UIMessage::ToolPart;
using Entry = ToolCardRegistry::Entry;

// A new card of type `Card` for `fields`. A card that keeps a model of its
// own (a day-record card's view of the store, a food card's visibility, the
// language prompt's answer) gets it from here, built from its first fields
// and the context.
template <class Card>
Card* newCard(typename Card::Fields fields, const ToolCardContext& context) {
    // The branch is picked at compile time, because the card types take different constructor
    // arguments and the other branches would not compile for them. A new card type that takes only
    // its fields needs no branch here.
    if constexpr (std::is_base_of_v<DayStateToolCard, Card>) {
        return new Card(std::move(fields), std::make_unique<DayStateCardModel>(context.dayState));
    } else if constexpr (std::is_same_v<Card, ConfirmFoodAddCard>) {
        // The model is built in a statement of its own, before the fields are moved from. Inside
        // one argument list the order of evaluation is not fixed, so the move could come before
        // these reads.
        auto model = std::make_unique<ConfirmFoodAddCardModel>(fields.initialIsPublicOverride,
                                                               fields.payload.isPublic);
        return new Card(std::move(fields), std::move(model));
    } else if constexpr (std::is_same_v<Card, ProposeFoodAddCard>) {
        // This card gets no separate fields: they move into the model, which is the constructor's
        // only argument.
        return new Card(std::make_unique<ProposeFoodAddCardModel>(std::move(fields)));
    } else if constexpr (std::is_same_v<Card, LanguagePromptCard>) {
        // Only the payload is moved out; `actions` is another member and stays intact, so the
        // order in which the two arguments are evaluated does not matter.
        return new Card(
            std::make_unique<LanguagePromptModel>(std::move(fields.payload), fields.actions));
    } else {
        return new Card(std::move(fields));
    }
}

// Brings a kept card up to date with `fields`; a day-record card also reads
// from the context's store from now on.
template <class Card>
void updateCard(Card* card, const typename Card::Fields& fields, const ToolCardContext& context) {
    // The store is switched before the fields are set, so whatever the card reads from its day
    // model while taking the fields comes from the new store.
    if constexpr (std::is_base_of_v<DayStateToolCard, Card>)
        card->dayModel().follow(context.dayState);
    card->setFields(fields);
}

// An entry whose card type `Card` shows the model `build` makes of a part,
// through the fields `fieldsOf` makes of the model; `connectCard`, when
// given, connects a new card's signals to what its buttons do.
template <class Card, class Build, class FieldsOf, class ConnectCard = std::nullptr_t>
Entry entryFor(const char* fallback, Build build, FieldsOf fieldsOf,
               ConnectCard connectCard = nullptr) {
    Entry entry;
    entry.fallbackText = QString::fromUtf8(fallback);
    // The functions are captured by value, since the entry lives on in the table long after this
    // call has returned.
    entry.make = [build, fieldsOf, connectCard](const Part& part,
                                                const ToolCardContext& context) -> QWidget* {
        // A call without output has nothing to draw yet. The check also lets every `build`
        // function dereference `part.output` without testing it again.
        if (!part.output)
            return nullptr;
        const auto model = build(part);
        // An output that cannot be decoded gives no card; the null tells the host to show the
        // fallback text instead.
        if (!model)
            return nullptr;
        // The card is created without a parent; the host takes ownership when it places the card.
        auto* card = newCard<Card>(fieldsOf(*model, context), context);
        // Signals are connected here only, once per card, and an update does not connect them
        // again. A handler that needs the latest payload must therefore read it from the card when
        // it fires, as the plan cards do, while anything captured here stays as it was when the
        // card was made.
        if constexpr (!std::is_same_v<ConnectCard, std::nullptr_t>)
            connectCard(card, *model, context);
        else
            (void)connectCard; // nothing to connect for this card
        return card;
    };
    entry.update = [build, fieldsOf](QWidget* widget, const Part& part,
                                     const ToolCardContext& context) {
        // The cast gives null when the kept widget is of another card type. False means "not
        // updated", and the host then builds a new card.
        auto* card = qobject_cast<Card*>(widget);
        if (!card || !part.output)
            return false;
        const auto model = build(part);
        // This returns before the card is touched, so a failed update never leaves it half
        // changed.
        if (!model)
            return false;
        updateCard(card, fieldsOf(*model, context), context);
        return true;
    };
    return entry;
}

// An entry's tap opens its amount editor; the entries are tappable only
// with actions.
template <class Card>
void connectEntryTaps(Card* card, const ToolCardContext& context) {
    // A copy, because the handler outlives the context passed in here. With the card as the
    // receiver, the connection ends when the card is deleted.
    const CardActionsRef actions = context.actions;
    QObject::connect(card, &Card::entryTapped, card, [actions](const AmountEditContext& entry) {
        if (CardActions* act = actions.get())
            act->openEntry(entry);
    });
}

// Gives a caller without actions a task all the same, one that yields false, so the result can be
// awaited in the same way whether or not the change could start.
QCoro::Task<bool> refusedVisibilityChange() {
    co_return false;
}

// A plain function handing back the actions' task: the card may drop its
// handler while the change runs, so nothing here may live in the task.
QCoro::Task<bool> updateVisibility(const CardActionsRef& actions, QString foodId, bool isPublic) {
    CardActions* act = actions.get();
    // The actions may have gone since the handler was made, so the reference is asked now and a
    // missing target becomes a refusal.
    if (!act)
        return refusedVisibilityChange();
    return act->updateFoodVisibility(std::move(foodId), isPublic);
}

// The committed plan card of a call: eaten follows the call's record or the
// plan's own day being fully verified, and marking eaten sends the entries
// the commit saved (a meal the plan left alone, a skipped one say, keeps its
// planned foods as they are); an output that does not list them falls back
// to the unverified entries of the plan's day, read at the tap. While the day store
// holds another day, the card offers no button: its entries are not this
// plan's. The button also settles on the record, so a failed action never
// shows eaten.
CommitMealPlanCard::Fields commitMealPlanFields(const CommitMealPlanOutput& plan,
                                                const ToolCardContext& context) {
    using namespace AssistantPartDispatch;
    // A copy, since the settle function below is kept by the card after this call returns.
    const QString callId = context.callId;
    const PlanDayReads day = planDayReads(context.dayState);
    const auto onPlanDay = [day, planDate = plan.planDate] { return day.holdsPlanDay(planDate); };
    // The day test comes first because a fully verified day says nothing about a plan for another
    // one. With a plan for Tuesday and Monday in the store, this is false even when all of
    // Monday's plan is verified.
    const auto verified = [day, onPlanDay] { return onPlanDay() && day.planFullyVerified(); };
    const auto done = doneActionType(context.cardActions, callId);
    const CommittedPlanState state = committedPlanState(done, verified);
    const auto record = context.cardActions.constFind(callId);
    // No record means that no action was started from this card, so it is not pending; the end
    // test must come before the record is read.
    const bool pending = record != context.cardActions.constEnd() &&
                         record->status == CardActionRecord::Status::pending;

    CommitMealPlanCard::Fields fields;
    fields.payload = plan;
    fields.canMarkAsEaten = context.actions && onPlanDay();
    fields.isMarkAsEatenDisabled = context.isCommitDisabled;
    // Busy covers both the state the context reports and this call's own action, which may still
    // be pending when the context reports nothing in flight.
    fields.inFlight = context.inFlight || pending;
    // The context is only borrowed for this call, so the card's function needs its own map. QMap
    // shares its data between copies, which keeps this cheap.
    const QMap<QString, CardActionRecord> records = context.cardActions;
    fields.errorAtSettle = [settle = context.errorAtSettle, callId, records] {
        // The records here are those of this render; the row renders again
        // whenever they change, so a failed record is seen when it settles.
        const auto it = records.constFind(callId);
        const bool failed =
            it != records.constEnd() && it->status == CardActionRecord::Status::failed;
        // A failed record settles the answer by itself; the context's own check is optional and is
        // tested for being set before it is called.
        return failed || (settle && settle());
    };
    fields.isEaten = state.isEaten;
    fields.isDiscarded = state.isDiscarded;
    return fields;
}

void connectCommitMealPlan(CommitMealPlanCard* card, const CommitMealPlanOutput&,
                           const ToolCardContext& context) {
    // These reads are captured by the handler and asked at the press, so they answer for the day
    // the store holds then and not for the one it held when the card was made.
    const AssistantPartDispatch::PlanDayReads day =
        AssistantPartDispatch::planDayReads(context.dayState);
    QObject::connect(card, &CommitMealPlanCard::markAsEatenRequested, card,
                     [card, day, callId = context.callId, actions = context.actions] {
                         CardActions* act = actions.get();
                         // The day is tested again although the button was only offered on the
                         // plan's day: the store may have moved to another day between the render
                         // and the press.
                         if (!act || !day.holdsPlanDay(card->fields().payload.planDate))
                             return;
                         // Only a missing list triggers the fallback. A list of two ids sends
                         // those two, and a list that is present but empty is sent empty rather
                         // than replaced by the day's unverified entries.
                         const std::optional<QStringList>& ids = card->fields().payload.entryIds;
                         act->markEaten(callId, ids ? *ids : day.unverifiedEntryIds());
                     });
}

// The food-add proposal of a call: added once its record is done, the
// created food's id from its record whatever its state, and the visibility
// actions only outside a guest session.
ProposeFoodAddCard::Fields proposeFoodAddFields(const ProposeFoodAddOutput& food,
                                                const ToolCardContext& context) {
    const QString callId = context.callId;
    const CardActionsRef actions = context.actions;
    // Without actions nobody counts as a guest: the chip is then still shown, but none of the
    // handlers below is set. The test for actions must come first, as the session is asked through
    // them.
    const bool guest = actions && actions.get()->isGuestSession();
    const auto record = context.cardActions.constFind(callId);
    const bool hasRecord = record != context.cardActions.constEnd();
    ProposeFoodAddCard::Fields fields;
    fields.payload = food;
    if (actions) {
        // The proposal is captured by value, so the handler confirms exactly the food these fields
        // describe. Each update brings new fields with a new handler, so it cannot fall behind the
        // payload.
        fields.onConfirm = [actions, callId, food](bool isPublic) {
            if (CardActions* act = actions.get())
                act->confirmFoodAdd(callId, food, isPublic);
        };
    }
    fields.isConfirmDisabled = context.isCommitDisabled;
    // A pending or failed record leaves this false, so the card does not claim the food was added
    // before the action is done.
    fields.isAdded = hasRecord && record->status == CardActionRecord::Status::done;
    fields.showVisibility = !guest;
    // The record may exist without a result id; the fields that depend on the created food then
    // stay unset.
    if (hasRecord)
        fields.confirmedFoodId = record->resultId;
    // This handler is keyed by the call and so works before the food exists. The one below needs
    // the id of the created food and is set only once the record has one.
    if (actions && !guest)
        fields.onSetVisibility = [actions, callId](bool isPublic) {
            if (CardActions* act = actions.get())
                act->setFoodVisibility(callId, isPublic);
        };
    if (actions && !guest && fields.confirmedFoodId) {
        // The id is copied out of the optional now, so the handler does not depend on these fields
        // staying alive.
        fields.onUpdateVisibility = [actions, foodId = *fields.confirmedFoodId](bool isPublic) {
            return updateVisibility(actions, foodId, isPublic);
        };
    }
    // What is remembered is stored per food, so there is nothing to look up until the created food
    // has an id.
    if (fields.confirmedFoodId && actions)
        fields.initialIsPublicOverride = actions.get()->foodVisibility(*fields.confirmedFoodId);
    return fields;
}

// The proposed plan card of a call: saved, eaten and discarded follow the
// call's record; a saved plan counts as eaten once the loaded day's plan is
// all verified. Like the committed plan card, the mark-eaten button also
// settles on the record: pending is in flight, failed is an error.
MealPlanCard::Fields mealPlanFields(const ProposeMealPlanOutput& plan,
                                    const ToolCardContext& context) {
    using namespace AssistantPartDispatch;
    const QString callId = context.callId;
    const auto done = doneActionType(context.cardActions, callId);
    // `planFullyVerified` is handed over as a function and not called here; what it means for the
    // card is decided together with the finished action, if there is one.
    const ProposedPlanState state =
        proposedPlanState(done, planDayReads(context.dayState).planFullyVerified);
    const auto record = context.cardActions.constFind(callId);
    // A missing record is not pending; the end test guards the read after it.
    const bool pending = record != context.cardActions.constEnd() &&
                         record->status == CardActionRecord::Status::pending;

    MealPlanCard::Fields fields;
    fields.payload = plan;
    // The three buttons stand or fall together on there being actions. Being disabled is a
    // separate field, so a card can offer its buttons and still hold them back for the moment.
    const bool acts = bool(context.actions);
    fields.canCommit = acts;
    fields.canCommitAndEat = acts;
    fields.canDiscard = acts;
    fields.isCommitDisabled = context.isCommitDisabled;
    fields.inFlight = context.inFlight || pending;
    const QMap<QString, CardActionRecord> records = context.cardActions;
    // The function owns copies of the records, the call id and the context's check, as the card
    // calls it after this render's context may be gone. Each update replaces it with one that
    // holds the newer records.
    fields.errorAtSettle = [settle = context.errorAtSettle, callId, records] {
        const auto it = records.constFind(callId);
        const bool failed =
            it != records.constEnd() && it->status == CardActionRecord::Status::failed;
        return failed || (settle && settle());
    };
    fields.isSaved = state.isSaved;
    fields.isEaten = state.isEaten;
    fields.isDiscarded = state.isDiscarded;
    return fields;
}

// The buttons act on the plan the card shows when pressed (a copy: acting
// may give the card new fields).
void connectMealPlan(MealPlanCard* card, const ProposeMealPlanOutput&,
                     const ToolCardContext& context) {
    // Copies for the handlers, which live as long as the card and not just for this call.
    const CardActionsRef actions = context.actions;
    const QString callId = context.callId;
    QObject::connect(card, &MealPlanCard::commitRequested, card, [card, actions, callId] {
        // The plan is read from the card and not from the model passed at creation: these
        // connections are made once, while later updates can put another plan on the card.
        const ProposeMealPlanOutput plan = card->fields().payload;
        if (CardActions* act = actions.get())
            act->commitPlan(callId, plan);
    });
    QObject::connect(card, &MealPlanCard::commitAndEatRequested, card, [card, actions, callId] {
        const ProposeMealPlanOutput plan = card->fields().payload;
        if (CardActions* act = actions.get())
            act->commitAndEat(callId, plan);
    });
    // Discarding needs only the call id, so this handler does not read the card's plan.
    QObject::connect(card, &MealPlanCard::discardRequested, card, [actions, callId] {
        if (CardActions* act = actions.get())
            act->discardPlan(callId);
    });
}

// The added food's card: no chip and no updater for a guest; the chip starts
// from what this device remembers for the food.
ConfirmFoodAddCard::Fields confirmFoodAddFields(const ConfirmFoodAddOutput& food,
                                                const ToolCardContext& context) {
    ConfirmFoodAddCard::Fields fields;
    fields.payload = food;
    const CardActionsRef actions = context.actions;
    // As with the proposal, missing actions do not make a guest: the chip shows, but without a
    // handler.
    const bool guest = actions && actions.get()->isGuestSession();
    fields.showVisibility = !guest;
    if (actions && !guest) {
        // The food already exists here and its id is part of the output, so the handler needs no
        // action record, unlike the one on the proposal card.
        fields.onUpdateVisibility = [actions, foodId = food.foodId](bool isPublic) {
            return updateVisibility(actions, foodId, isPublic);
        };
    }
    // For a new card, newCard passes this value to the visibility model together with the
    // payload's own `isPublic`.
    if (actions)
        fields.initialIsPublicOverride = actions.get()->foodVisibility(food.foodId);
    return fields;
}

// A proposed memory: kept wins over dismissed; the buttons report the call
// to the chat, which holds the choice (connectProposeMemory).
MemoryProposeCard::Fields proposeMemoryFields(const ProposeMemoryOutput& output,
                                              const ToolCardContext& context) {
    const QString callId = context.callId;
    MemoryProposeCard::Fields fields;
    fields.chipText = output.chipText;
    // The choice is worked out from the context's two sets each time fields are made, so a card
    // that had to be rebuilt shows the same decision as the one it replaced.
    fields.decision = MemoryProposeCard::decide(context.keptMemoryCallIds.contains(callId),
                                                context.dismissedMemoryCallIds.contains(callId));
    fields.isActionDisabled = context.inFlight;
    return fields;
}

void connectProposeMemory(MemoryProposeCard* card, const ProposeMemoryOutput& output,
                          const ToolCardContext& context) {
    const QString callId = context.callId;
    const CardActionsRef actions = context.actions;
    // Keeping sends the whole proposal, so the output is captured by value; the model it comes
    // from lives only while the card is being made. Dismissing needs no more than the call id.
    QObject::connect(card, &MemoryProposeCard::keepRequested, card, [actions, callId, output] {
        if (CardActions* act = actions.get())
            act->keepMemory(callId, output);
    });
    QObject::connect(card, &MemoryProposeCard::dismissRequested, card, [actions, callId] {
        if (CardActions* act = actions.get())
            act->dismissMemory(callId);
    });
}

MemoryConfirmCard::Fields confirmMemoryFields(const ConfirmMemoryOutput& output,
                                              const ToolCardContext& context) {
    const QString callId = context.callId;
    MemoryConfirmCard::Fields fields;
    fields.value = output.value;
    // Undone is tracked per call and not per memory: two calls that name the same memory each keep
    // their own state.
    fields.isUndone = context.undoneMemoryCallIds.contains(callId);
    fields.isUndoDisabled = context.inFlight;
    return fields;
}

void connectConfirmMemory(MemoryConfirmCard* card, const ConfirmMemoryOutput& output,
                          const ToolCardContext& context) {
    // The memory id is copied when the card is made, because the output does not outlive that
    // step. The call id goes along with it, since the undone state above is looked up by call.
    QObject::connect(
        card, &MemoryConfirmCard::undoRequested, card,
        [actions = context.actions, callId = context.callId, memoryId = output.memoryId] {
            if (CardActions* act = actions.get())
                act->undoMemory(callId, memoryId);
        });
}

// Builds the whole table, one entry per tool name. Decoders called `fromTool` also receive the
// call's input, for cards whose model is read from both; `fromToolOutput` reads the output alone.
// All of them may dereference `p.output` because entryFor tests it first. A name must be inserted
// once only: QHash::insert replaces an earlier entry without notice.
QHash<QString, Entry> makeEntries() {
    QHash<QString, Entry> entries;
    entries.insert(QStringLiteral("proposeMemory"),
                   entryFor<MemoryProposeCard>(
                       "Couldn't render memory.",
                       [](const Part& p) { return ProposeMemoryOutput::fromToolOutput(*p.output); },
                       [](const ProposeMemoryOutput& m, const ToolCardContext& c) {
                           return proposeMemoryFields(m, c);
                       },
                       connectProposeMemory));
    entries.insert(QStringLiteral("confirmMemory"),
                   entryFor<MemoryConfirmCard>(
                       "Couldn't render memory.",
                       [](const Part& p) { return ConfirmMemoryOutput::fromToolOutput(*p.output); },
                       [](const ConfirmMemoryOutput& m, const ToolCardContext& c) {
                           return confirmMemoryFields(m, c);
                       },
                       connectConfirmMemory));
    // An entry without a fourth argument connects nothing, and a fields function that ignores the
    // context makes a card that depends on the part alone.
    entries.insert(
        QStringLiteral("searchFoods"),
        entryFor<SearchFoodsCard>(
            "Couldn't render search results.",
            [](const Part& p) { return SearchFoodsOutput::fromTool(p.input, *p.output); },
            [](const SearchFoodsOutput& m, const ToolCardContext&) {
                return SearchFoodsCard::Fields{m};
            }));
    entries.insert(
        QStringLiteral("getTodayTotals"),
        entryFor<TodayCard>(
            "Couldn't render totals.",
            [](const Part& p) { return GetTodayTotalsOutput::fromToolOutput(*p.output); },
            [](const GetTodayTotalsOutput& m, const ToolCardContext&) {
                return TodayCard::Fields{m};
            }));
    entries.insert(QStringLiteral("setDayType"),
                   entryFor<SetDayTypeCard>(
                       "Couldn't render day type.",
                       [](const Part& p) { return SetDayTypeOutput::fromToolOutput(*p.output); },
                       [](const SetDayTypeOutput& m, const ToolCardContext&) {
                           return SetDayTypeCard::Fields{m};
                       }));
    entries.insert(
        QStringLiteral("setMacroTargets"),
        entryFor<SetMacroTargetsCard>(
            "Couldn't render targets.",
            [](const Part& p) { return SetMacroTargetsOutput::fromTool(p.input, *p.output); },
            [](const SetMacroTargetsOutput& m, const ToolCardContext&) {
                return SetMacroTargetsCard::Fields{m};
            }));
    entries.insert(QStringLiteral("updateFood"),
                   entryFor<UpdateFoodCard>(
                       "Couldn't render food update.",
                       [](const Part& p) { return UpdateFoodOutput::fromTool(p.input, *p.output); },
                       [](const UpdateFoodOutput& m, const ToolCardContext&) {
                           return UpdateFoodCard::Fields{m};
                       }));
    entries.insert(
        QStringLiteral("updateMealEntries"),
        entryFor<UpdateMealEntriesCard>(
            "Couldn't render updates.",
            [](const Part& p) { return UpdateMealEntriesOutput::fromTool(p.input, *p.output); },
            [](const UpdateMealEntriesOutput& m, const ToolCardContext&) {
                return UpdateMealEntriesCard::Fields{m};
            }));
    entries.insert(
        QStringLiteral("verifyMealEntries"),
        entryFor<VerifyMealEntriesCard>(
            "Couldn't render verification.",
            [](const Part& p) { return VerifyMealEntriesOutput::fromToolOutput(*p.output); },
            [](const VerifyMealEntriesOutput& m, const ToolCardContext&) {
                return VerifyMealEntriesCard::Fields{m};
            }));
    entries.insert(
        QStringLiteral("commitMealPlan"),
        entryFor<CommitMealPlanCard>(
            "Couldn't render committed plan.",
            [](const Part& p) { return CommitMealPlanOutput::fromTool(p.input, *p.output); },
            [](const CommitMealPlanOutput& m, const ToolCardContext& c) {
                return commitMealPlanFields(m, c);
            },
            connectCommitMealPlan));
    entries.insert(
        QStringLiteral("commitRecipe"),
        entryFor<CommitRecipeCard>(
            "Couldn't render new recipe.",
            [](const Part& p) { return CommitRecipeOutput::fromTool(p.input, *p.output); },
            [](const CommitRecipeOutput& m, const ToolCardContext&) {
                return CommitRecipeCard::Fields{m};
            }));
    entries.insert(
        QStringLiteral("autoAddUsdaFood"),
        entryFor<AutoAddUsdaFoodCard>(
            "Couldn't render USDA add.",
            [](const Part& p) { return AutoAddUsdaFoodOutput::fromTool(p.input, *p.output); },
            [](const AutoAddUsdaFoodOutput& m, const ToolCardContext&) {
                return AutoAddUsdaFoodCard::Fields{m};
            }));
    // Two tool names share one card; each gets an entry of its own built from the same functions,
    // so a change here applies to both.
    for (const QString& name :
         {QStringLiteral("commitFoodEstimate"), QStringLiteral("confirmFoodEstimate")}) {
        entries.insert(name, entryFor<CommitFoodEstimateCard>(
                                 "Couldn't render logged estimate.",
                                 [](const Part& p) {
                                     return CommitFoodEstimateOutput::fromTool(p.input, *p.output);
                                 },
                                 [](const CommitFoodEstimateOutput& m, const ToolCardContext&) {
                                     return CommitFoodEstimateCard::Fields{m};
                                 }));
    }
    // The actions travel inside the fields, and newCard passes them on to the prompt's model, so
    // no signal has to be connected here.
    entries.insert(
        QStringLiteral("proposeLanguagePreference"),
        entryFor<LanguagePromptCard>(
            "Couldn't render language prompt.",
            [](const Part& p) { return LanguagePromptOutput::fromToolOutput(*p.output); },
            [](const LanguagePromptOutput& m, const ToolCardContext& c) {
                return LanguagePromptCard::Fields{m, c.actions};
            }));
    entries.insert(
        QStringLiteral("deactivateFood"),
        entryFor<DeactivateFoodCard>(
            "Couldn't render food removal.",
            [](const Part& p) { return DeactivateFoodOutput::fromToolOutput(*p.output); },
            [](const DeactivateFoodOutput& m, const ToolCardContext&) {
                return DeactivateFoodCard::Fields{m};
            }));
    entries.insert(QStringLiteral("logCheckup"),
                   entryFor<CheckupCard>(
                       "Couldn't render checkup.",
                       [](const Part& p) { return CheckupCardData::fromToolOutput(*p.output); },
                       [](const CheckupCardData& m, const ToolCardContext&) {
                           return CheckupCard::Fields{m};
                       }));
    entries.insert(
        QStringLiteral("deleteMealEntries"),
        entryFor<DeleteMealEntriesCard>(
            "Couldn't render deletion.",
            [](const Part& p) { return DeleteMealEntriesOutput::fromToolOutput(*p.output); },
            [](const DeleteMealEntriesOutput& m, const ToolCardContext&) {
                return DeleteMealEntriesCard::Fields{m};
            }));
    entries.insert(QStringLiteral("proposeRecipe"),
                   entryFor<ProposeRecipeCard>(
                       "Couldn't render recipe preview.",
                       [](const Part& p) { return ProposeRecipeOutput::fromToolOutput(*p.output); },
                       [](const ProposeRecipeOutput& m, const ToolCardContext&) {
                           return ProposeRecipeCard::Fields{m};
                       }));
    entries.insert(QStringLiteral("proposeFoodEstimate"),
                   entryFor<ProposeFoodEstimateCard>(
                       "Couldn't render estimate.",
                       [](const Part& p) {
                           return AssistantPartDispatch::proposeFoodEstimateModel(*p.output);
                       },
                       [](const ProposeFoodEstimateResponse& m, const ToolCardContext&) {
                           return ProposeFoodEstimateCard::Fields{m};
                       }));
    // Nothing is connected for this card: its buttons call the handlers inside the fields, which
    // proposeFoodAddFields makes anew for each update.
    entries.insert(
        QStringLiteral("proposeFoodAdd"),
        entryFor<ProposeFoodAddCard>(
            "Couldn't render proposed food.",
            [](const Part& p) { return ProposeFoodAddOutput::fromTool(p.input, *p.output); },
            [](const ProposeFoodAddOutput& m, const ToolCardContext& c) {
                return proposeFoodAddFields(m, c);
            }));
    // The fields say whether entries can be tapped, and the connector decides what a tap does;
    // both depend on the same actions. This model is parsed from a JsonReader, so ToolJson::read
    // opens the output for it.
    entries.insert(QStringLiteral("addMealEntries"),
                   entryFor<LogResultCard>(
                       "Couldn't render result.",
                       [](const Part& p) {
                           return ToolJson::read(*p.output, [](const JsonReader& json) {
                               return AddMealEntriesOutput::fromJson(json);
                           });
                       },
                       [](const AddMealEntriesOutput& m, const ToolCardContext& c) {
                           return LogResultCard::Fields{m, bool(c.actions)};
                       },
                       [](LogResultCard* card, const AddMealEntriesOutput&,
                          const ToolCardContext& c) { connectEntryTaps(card, c); }));
    // The decoder also takes the call id, which comes from the part and not from its output.
    entries.insert(QStringLiteral("proposeMealPlan"),
                   entryFor<MealPlanCard>(
                       "Couldn't render plan.",
                       [](const Part& p) {
                           return ProposeMealPlanOutput::fromToolOutput(*p.output, p.callId);
                       },
                       [](const ProposeMealPlanOutput& m, const ToolCardContext& c) {
                           return mealPlanFields(m, c);
                       },
                       connectMealPlan));
    // Taps on entries go through the same connector as the addMealEntries card, which works for
    // any card type with a matching `entryTapped` signal.
    entries.insert(QStringLiteral("getMealPlan"),
                   entryFor<DaySummaryToolCard>(
                       "Couldn't render day summary.",
                       [](const Part& p) { return GetMealPlanOutput::fromToolOutput(*p.output); },
                       [](const GetMealPlanOutput& m, const ToolCardContext& c) {
                           return DaySummaryToolCard::Fields{m, bool(c.actions)};
                       },
                       [](DaySummaryToolCard* card, const GetMealPlanOutput&,
                          const ToolCardContext& c) { connectEntryTaps(card, c); }));
    entries.insert(
        QStringLiteral("getMacroTargets"),
        entryFor<GetMacroTargetsCard>(
            "Couldn't render targets.",
            [](const Part& p) { return GetMacroTargetsOutput::fromToolOutput(*p.output); },
            [](const GetMacroTargetsOutput& m, const ToolCardContext&) {
                return GetMacroTargetsCard::Fields{m};
            }));
    entries.insert(
        QStringLiteral("lookupUsdaFood"),
        entryFor<LookupUsdaFoodCard>(
            "Couldn't render USDA results.",
            [](const Part& p) { return LookupUsdaFoodOutput::fromTool(p.input, *p.output); },
            [](const LookupUsdaFoodOutput& m, const ToolCardContext& c) {
                // The values are matched by position, so they must follow the order in which the
                // card declares its fields.
                LookupUsdaFoodCard::Fields fields{m, false, c.isCommitDisabled};
                // Which recoveries were already taken is known only to the actions; without them
                // the field keeps its initial value.
                if (const CardActionsRef actions = c.actions)
                    fields.isRecoveryHandled =
                        actions.get()->handledUsdaRecoveryCallIds().contains(c.callId);
                return fields;
            },
            [](LookupUsdaFoodCard* card, const LookupUsdaFoodOutput&, const ToolCardContext& c) {
                // The prompt arrives with the signal, so the handler captures only the actions and
                // the call id and needs nothing from the model.
                QObject::connect(card, &LookupUsdaFoodCard::recoveryRequested, card,
                                 [actions = c.actions, callId = c.callId](const QString& prompt) {
                                     if (CardActions* act = actions.get())
                                         act->takeUsdaWayForward(callId, prompt);
                                 });
            }));
    entries.insert(
        QStringLiteral("getFoodDetails"),
        entryFor<GetFoodDetailsCard>(
            "Couldn't render food details.",
            [](const Part& p) { return GetFoodDetailsOutput::fromToolOutput(*p.output); },
            [](const GetFoodDetailsOutput& m, const ToolCardContext&) {
                return GetFoodDetailsCard::Fields{m};
            }));
    // Like the proposal card, this one gets its visibility handler through the fields, so nothing
    // is connected.
    entries.insert(
        QStringLiteral("confirmFoodAdd"),
        entryFor<ConfirmFoodAddCard>(
            "Couldn't render new food.",
            [](const Part& p) { return ConfirmFoodAddOutput::fromTool(p.input, *p.output); },
            [](const ConfirmFoodAddOutput& m, const ToolCardContext& c) {
                return confirmFoodAddFields(m, c);
            }));
    return entries;
}

// The table is built at the first call and then stays unchanged until the program ends. Being
// local to the function, it does not depend on the order in which static objects of different
// sources are initialised.
const QHash<QString, Entry>& entries() {
    static const QHash<QString, Entry> table = makeEntries();
    return table;
}

} // namespace

// The pointer leads into the shared table: it stays valid after the call, and the caller must not
// delete it. Null means that no card exists for this tool name, which the host treats as nothing
// to show and not as a failed render.
const ToolCardRegistry::Entry* ToolCardRegistry::entry(const QString& toolName) {
    const auto it = entries().constFind(toolName);
    return it == entries().constEnd() ? nullptr : &it.value();
}

QStringList ToolCardRegistry::toolNames() {
    QStringList names = entries().keys();
    // QHash returns its keys in no fixed order, so they are sorted to give the same list each
    // time.
    names.sort();
    return names;
}

ToolCardHost::ToolCardHost(QString callId, ToolCardContext context, QWidget* parent)
    : QWidget(parent)
    , m_callId(std::move(callId))
    , m_context(std::move(context)) {
    // The host's own id replaces whatever id the context carried, so records, memory states and
    // handlers are all looked up for this call.
    m_context.callId = m_callId;
    // Passing `this` installs the layout on the host; place() relies on it being a QVBoxLayout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void ToolCardHost::setPart(const UIMessage::ToolPart& part) {
    const Entry* entry = ToolCardRegistry::entry(part.name);
    if (!entry || !part.output) {
        // This clears what an earlier part put here, so an old card does not stay on show for a
        // part that has none. It applies to unknown tools and missing output alike, and no pill is
        // shown for either.
        place(nullptr);
        m_toolName = part.name;
        return;
    }
    // Updating in place keeps the widget and with it any state of its own, which a new card would
    // lose. The tests run in this order: there must be a card, it must come from the same tool,
    // and only then is it asked to take the part. If it refuses, the code below builds a
    // replacement.
    if (m_card && part.name == m_toolName && entry->update(m_card, part, m_context))
        return;
    // The new card is made while the old one is still in place; place() then swaps them.
    if (QWidget* card = entry->make(part, m_context)) {
        place(card);
        // This must follow place(), which deletes whatever `m_card` points to: set any earlier, it
        // would make place() delete the new card.
        m_card = card;
    } else {
        // A pill is never updated. While one is shown `m_card` is null, so the next part goes
        // through make() again and gets either a card or a fresh pill. `m_pill` is set after
        // place() for the same reason as `m_card`.
        auto* pill = new ToolCardPill(entry->fallbackText);
        place(pill);
        m_pill = pill;
    }
    m_toolName = part.name;
}

// Leaves the host with just `widget`, or with nothing when it is null. Setting `m_card` or
// `m_pill` afterwards is up to the caller.
void ToolCardHost::place(QWidget* widget) {
    // Deletion is immediate, so the old and the new widget never share the layout. Deleting null
    // does nothing, so it does not matter which of the two was shown, if either; the pointers read
    // as null afterwards.
    delete m_card.data();
    delete m_pill.data();
    if (widget) {
        widget->setParent(this);
        // A pill keeps its own width at the leading edge; a card takes the row.
        const Qt::Alignment alignment =
            qobject_cast<ToolCardPill*>(widget) ? Qt::AlignLeft : Qt::Alignment();
        // The cast holds because the constructor installs this very layout type, and the plain
        // QLayout interface has no addWidget that takes an alignment.
        static_cast<QVBoxLayout*>(layout())->addWidget(widget, 0, alignment);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        widget->show();
    }
}
