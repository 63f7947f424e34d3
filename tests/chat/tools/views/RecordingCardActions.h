/*
 * Implements the CardActions interface with plain public members that a test sets directly. The
 * queries answer from fields, and each action hands its arguments to a std::function of matching
 * shape. The actions store nothing themselves, so a hook that should change what a later query
 * returns has to write that field itself. The three coroutine methods must return a task in any
 * case, so without a hook they take one from the private helpers.
 */
#pragma once

// Card actions for the tool cards' own tests: each action calls its hook
// when one is set and does nothing otherwise.

#include "chat/tools/CardActions.h"

#include <QObject>

#include <functional>

class RecordingCardActions : public QObject, public CardActions {
public:
    // Returns the live field, not a snapshot: an entry a test adds to recordMap shows up through a
    // reference taken earlier. The reference is good for as long as this object lives.
    const QMap<QString, CardActionRecord>& records() const override { return recordMap; }
    bool isGuestSession() const override { return guest; }
    // With no hook the answer is an empty optional, which a caller can tell apart from a plain
    // false.
    std::optional<bool> foodVisibility(const QString& foodId) const override {
        return visibility ? visibility(foodId) : std::nullopt;
    }
    const QSet<QString>& handledUsdaRecoveryCallIds() const override { return handled; }

    void commitPlan(const QString& callId, const ProposeMealPlanOutput& plan) override {
        if (onCommitPlan)
            onCommitPlan(callId, plan);
    }
    void commitAndEat(const QString& callId, const ProposeMealPlanOutput& plan) override {
        if (onCommitAndEat)
            onCommitAndEat(callId, plan);
    }
    void discardPlan(const QString& callId) override {
        if (onDiscardPlan)
            onDiscardPlan(callId);
    }
    void markEaten(const QString& callId, const QStringList& entryIds) override {
        if (onMarkEaten)
            onMarkEaten(callId, entryIds);
    }
    void confirmFoodAdd(const QString& callId, const ProposeFoodAddOutput& food,
                        bool isPublic) override {
        if (onConfirmFoodAdd)
            onConfirmFoodAdd(callId, food, isPublic);
    }
    void setFoodVisibility(const QString& callId, bool isPublic) override {
        if (onSetFoodVisibility)
            onSetFoodVisibility(callId, isPublic);
    }
    // Not a coroutine itself: the hook runs as an ordinary call and its task is passed straight
    // back. The id is taken by value so that it can be moved into the hook.
    QCoro::Task<bool> updateFoodVisibility(QString foodId, bool isPublic) override {
        if (onUpdateFoodVisibility)
            return onUpdateFoodVisibility(std::move(foodId), isPublic);
        // An unset hook therefore reads as an update that did not succeed, once the task is
        // awaited.
        return refused();
    }
    void takeUsdaWayForward(const QString& callId, const QString& prompt) override {
        if (onUsdaWayForward)
            onUsdaWayForward(callId, prompt);
    }
    void openEntry(const AmountEditContext& context) override {
        if (onOpenEntry)
            onOpenEntry(context);
    }
    void keepMemory(const QString& callId, const ProposeMemoryOutput& memory) override {
        if (onKeepMemory)
            onKeepMemory(callId, memory);
    }
    void dismissMemory(const QString& callId) override {
        if (onDismissMemory)
            onDismissMemory(callId);
    }
    void undoMemory(const QString& callId, const QString& memoryId) override {
        if (onUndoMemory)
            onUndoMemory(callId, memoryId);
    }
    QCoro::Task<> setPreferredLanguage(QString code) override {
        if (onSetPreferredLanguage)
            return onSetPreferredLanguage(std::move(code));
        return done();
    }
    QCoro::Task<> declineLanguagePrompt() override {
        if (onDeclineLanguagePrompt)
            return onDeclineLanguagePrompt();
        return done();
    }

    QMap<QString, CardActionRecord> recordMap;
    bool guest = false;
    QSet<QString> handled;
    std::function<std::optional<bool>(const QString&)> visibility;
    std::function<void(const QString&, const ProposeMealPlanOutput&)> onCommitPlan;
    std::function<void(const QString&, const ProposeMealPlanOutput&)> onCommitAndEat;
    std::function<void(const QString&)> onDiscardPlan;
    std::function<void(const QString&, const QStringList&)> onMarkEaten;
    std::function<void(const QString&, const ProposeMemoryOutput&)> onKeepMemory;
    std::function<void(const QString&)> onDismissMemory;
    std::function<void(const QString&, const QString&)> onUndoMemory;
    std::function<void(const QString&, const ProposeFoodAddOutput&, bool)> onConfirmFoodAdd;
    std::function<void(const QString&, bool)> onSetFoodVisibility;
    // If a hook is a coroutine lambda, its captures live in the closure held by this field. Do not
    // reassign the field or destroy the object while such a task is suspended.
    std::function<QCoro::Task<bool>(QString, bool)> onUpdateFoodVisibility;
    std::function<void(const QString&, const QString&)> onUsdaWayForward;
    std::function<void(const AmountEditContext&)> onOpenEntry;
    std::function<QCoro::Task<>(QString)> onSetPreferredLanguage;
    std::function<QCoro::Task<>()> onDeclineLanguagePrompt;

private:
    // Static, so the coroutine keeps no pointer to this object and its task does not depend on the
    // object's lifetime.
    static QCoro::Task<bool> refused() { co_return false; }
    static QCoro::Task<> done() { co_return; }
};
