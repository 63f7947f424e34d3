#include "chat/tools/views/ChatToolCardCallbacks.h"

#include "chat/ChatScreenModel.h"
#include "chat/ChatStreamingStore.h"

#include <QPointer>

namespace {

QCoro::Task<bool> refusedVisibilityChange() {
    co_return false;
}

} // namespace

ToolCardContext chatToolCardCallbacks(ChatScreenModel& screen) {
    // The screen may go before a card does: every callback checks it.
    QPointer<ChatScreenModel> model(&screen);
    ToolCardContext cards;
    cards.onCommitPlan = [model](const QString& callId, const ProposeMealPlanOutput& plan) {
        if (model)
            model->bubbles().commitPlan(callId, plan); // the screen may override a save
    };
    cards.onCommitAndEat = [model](const QString& callId, const ProposeMealPlanOutput& plan) {
        if (model)
            model->bubbles().commitAndEat(callId, plan);
    };
    cards.onDiscardPlan = [model](const QString& callId) {
        if (model)
            model->chat().cards().discardPlan(callId);
    };
    cards.onUsdaRecovery = [model](const QString& callId, const QString& prompt) {
        if (!model)
            return;
        model->chat().cards().markUsdaRecoveryHandled(callId);
        model->composer().setDraft(prompt);
    };
    cards.handledUsdaRecoveryCallIds = screen.chat().cards().handledUsdaRecoveryCallIds();
    // A plain function handing back the store's task: the card may drop this
    // callback while the change runs, so nothing here may live in the task.
    cards.onUpdateFoodVisibility = [model](QString foodId, bool isPublic) {
        if (!model)
            return refusedVisibilityChange();
        return model->chat().cards().updateFoodVisibility(std::move(foodId), isPublic);
    };
    cards.onConfirmFoodAdd = [model](const QString& callId, const ProposeFoodAddOutput& food,
                                     bool isPublic) {
        if (model)
            model->chat().cards().confirmFoodAdd(callId, food, isPublic);
    };
    cards.onSetFoodVisibility = [model](const QString& callId, bool isPublic) {
        if (model)
            model->chat().cards().setFoodVisibility(callId, isPublic);
    };
    cards.foodVisibility = [model](const QString& foodId) -> std::optional<bool> {
        return model ? model->chat().foodVisibility(foodId) : std::nullopt;
    };
    cards.isGuest = screen.chat().cards().isGuestSession();
    cards.api = screen.api();
    cards.onEntryTap = [model](const AmountEditContext& context) {
        if (model)
            model->bubbles().entryTapped(context);
    };
    return cards;
}
