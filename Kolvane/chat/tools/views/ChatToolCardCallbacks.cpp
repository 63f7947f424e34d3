#include "chat/tools/views/ChatToolCardCallbacks.h"

#include "chat/ChatScreenModel.h"
#include "chat/ChatStreamingStore.h"

#include <QPointer>

ToolCardContext chatToolCardCallbacks(ChatScreenModel& screen) {
    // The screen may go before a card does: every callback checks it.
    QPointer<ChatScreenModel> model(&screen);
    ToolCardContext cards;
    cards.onCommitPlan = [model](const QString& callId, const ProposeMealPlanOutput& plan) {
        if (model)
            model->commitPlan(callId, plan); // the screen may override a save
    };
    cards.onCommitAndEat = [model](const QString& callId, const ProposeMealPlanOutput& plan) {
        if (model)
            model->commitAndEat(callId, plan);
    };
    cards.onDiscardPlan = [model](const QString& callId) {
        if (model)
            model->chat().discardPlan(callId);
    };
    cards.onUsdaRecovery = [model](const QString& callId, const QString& prompt) {
        if (!model)
            return;
        model->chat().markUsdaRecoveryHandled(callId);
        model->setDraft(prompt);
    };
    cards.handledUsdaRecoveryCallIds = screen.chat().handledUsdaRecoveryCallIds();
    cards.onUpdateFoodVisibility = [model](const QString& foodId,
                                           bool isPublic) -> QCoro::Task<bool> {
        if (!model)
            co_return false;
        QCoro::Task<bool> update = model->chat().updateFoodVisibility(foodId, isPublic);
        co_return co_await std::move(update);
    };
    cards.onEntryTap = [model](const AmountEditContext& context) {
        if (model)
            model->entryTapped(context);
    };
    return cards;
}
