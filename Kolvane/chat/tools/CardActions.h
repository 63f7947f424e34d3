#pragma once

#include "chat/tools/CardActionRecord.h"
#include "chat/tools/CardProposals.h"
#include "day/AmountEditContext.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

// What the tool cards do and read beyond their tool part: the plan's save,
// save-and-eat, discard and mark-eaten, a proposed food's add and its
// visibility, a USDA lookup's way forward, the amount editor of an entry,
// and the memory cards' answers. A card acts through this alone; the chat
// screen implements it over the chat's card-action controller, which runs
// the actions against the backend, and adds what belongs to the screen (the
// composer, the amount editor). It outlives the cards that hold it.
class CardActions {
public:
    virtual ~CardActions() = default;

    // What the user did on each card, per tool call id.
    virtual const QMap<QString, CardActionRecord>& records() const = 0;
    // A guest sees and changes no visibility.
    virtual bool isGuestSession() const = 0;
    // The visibility this device remembers for a food; nothing when none.
    virtual std::optional<bool> foodVisibility(const QString& foodId) const = 0;
    // The USDA lookups whose way forward was taken.
    virtual const QSet<QString>& handledUsdaRecoveryCallIds() const = 0;

    virtual void commitPlan(const QString& callId, const ProposeMealPlanOutput& plan) = 0;
    virtual void commitAndEat(const QString& callId, const ProposeMealPlanOutput& plan) = 0;
    virtual void discardPlan(const QString& callId) = 0;
    // Marks the given entries of the call eaten.
    virtual void markEaten(const QString& callId, const QStringList& entryIds) = 0;
    virtual void confirmFoodAdd(const QString& callId, const ProposeFoodAddOutput& food,
                                bool isPublic) = 0;
    virtual void setFoodVisibility(const QString& callId, bool isPublic) = 0;
    // A saved food's visibility: true once the backend accepted it. The
    // arguments are taken by value: the task outlives the caller's strings.
    virtual QCoro::Task<bool> updateFoodVisibility(QString foodId, bool isPublic) = 0;
    // A USDA lookup's way forward: the call is handled and `prompt` goes to
    // the composer, not sent.
    virtual void takeUsdaWayForward(const QString& callId, const QString& prompt) = 0;
    // The amount editor of a logged or planned entry.
    virtual void openEntry(const AmountEditContext& context) = 0;
    // The memory cards' answers: a proposed memory kept or dismissed, a kept
    // one undone.
    virtual void keepMemory(const QString& callId, const ProposeMemoryOutput& memory) = 0;
    virtual void dismissMemory(const QString& callId) = 0;
    virtual void undoMemory(const QString& callId, const QString& memoryId) = 0;
    // The language prompt's answers: the detected language made the user's
    // preferred one, or the prompt declined. Each throws when the answer did
    // not go through.
    virtual QCoro::Task<> setPreferredLanguage(QString code) = 0;
    virtual QCoro::Task<> declineLanguagePrompt() = 0;
};

// The actions the cards of a screen act through, held while the object that
// provides them lives: a card kept past its screen does nothing.
class CardActionsRef {
public:
    CardActionsRef() = default;
    template <class T>
    CardActionsRef(T* actions) // NOLINT: a QObject that implements CardActions
        : m_owner(actions)
        , m_actions(actions) {}
    CardActions* get() const { return m_owner ? m_actions : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    QPointer<QObject> m_owner;
    CardActions* m_actions = nullptr;
};
