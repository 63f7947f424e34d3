#pragma once

#include "chat/HistoryMessage.h"
#include "chat/tools/CardActionRecord.h"
#include "chat/tools/CardActions.h"
#include "chat/tools/CardProposals.h"
#include "net/CardActionChatRef.h"
#include "net/CardActionEndpoints.h"
#include "net/CardActionType.h"
#include "net/Endpoint.h"
#include "platform/OwnedTask.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class APIClient;
class ChatLocalCache;
class ChatHydrator;
class ChatSession;
class ChatTranscript;
class Clock;
class RestMutationSignal;
class UserNotificationCenter;

// The card-action controller: what the user did on each tool card, kept per
// tool call id in the local cache, and the actions behind the cards' buttons.
// A card acts once: the gate lets a call through only when it has no record
// or a failed one, and a record left pending by a run that never ended counts
// as failed on the next launch. Actions run against the shown day; a card
// that cannot use its route asks the assistant in the chat instead.
class ChatCardActions : public QObject, public CardActions {
    Q_OBJECT
public:
    struct Services {
        APIClient* api = nullptr;
        ChatLocalCache* cache = nullptr;
        RestMutationSignal* mutations = nullptr;
        UserNotificationCenter* notifications = nullptr;
        const Clock* clock = nullptr;
    };

    // The siblings the actions read; each must outlive the controller.
    struct Parts {
        const ChatSession* session = nullptr;
        const ChatTranscript* transcript = nullptr;
        // The shown day's thread, for the actions' chat references.
        const ChatHydrator* hydrator = nullptr;
    };

    // Restores the records from the local cache.
    ChatCardActions(const Services& services, const Parts& parts, QObject* parent = nullptr);

    const QMap<QString, CardActionRecord>& records() const override { return m_records; }
    const QSet<QString>& keptMemoryCallIds() const { return m_keptMemoryCallIds; }
    const QSet<QString>& dismissedMemoryCallIds() const { return m_dismissedMemoryCallIds; }
    const QSet<QString>& undoneMemoryCallIds() const { return m_undoneMemoryCallIds; }
    const QSet<QString>& handledUsdaRecoveryCallIds() const override {
        return m_handledUsdaRecoveryCallIds;
    }

    void setRecords(const QMap<QString, CardActionRecord>& records);
    void setGuestSessionProbe(std::function<bool()> probe) { m_isGuestSession = std::move(probe); }
    bool isGuestSession() const override;
    std::optional<bool> foodVisibility(const QString& foodId) const override;
    // Marks the call handled and asks for the prompt in the composer
    // (composerPromptRequested).
    void takeUsdaWayForward(const QString& callId, const QString& prompt) override;
    // Asks for the amount editor (entryOpened).
    void openEntry(const AmountEditContext& context) override;

    void setCardAction(const std::optional<CardActionRecord>& record, const QString& callId);
    std::optional<CardActionChatRef> makeChatRef(const QString& callId, CardActionType type) const;
    std::optional<QString> messageIdContainingToolCall(const QString& callId) const;
    void dismissMemory(const QString& callId) override;
    void markUsdaRecoveryHandled(const QString& callId);
    // Takes the last done action of each tool part from the backend's history.
    void applyRecordedCardActions(const QList<HistoryMessage>& messages);

    void keepMemory(const QString& callId, const ProposeMemoryOutput& memory) override;
    void undoMemory(const QString& callId, const QString& memoryId) override;
    void confirmFoodAdd(const QString& callId, const ProposeFoodAddOutput& food,
                        bool isPublic) override;
    void setFoodVisibility(const QString& callId, bool isPublic) override;
    QCoro::Task<bool> updateFoodVisibility(QString foodId, bool isPublic) override;
    QCoro::Task<> setPreferredLanguage(QString code) override;
    QCoro::Task<> declineLanguagePrompt() override;
    void commitPlan(const QString& callId, const ProposeMealPlanOutput& plan) override;
    void commitAndEat(const QString& callId, const ProposeMealPlanOutput& plan) override;
    void markEaten(const QString& callId, const QStringList& entryIds) override;
    void discardPlan(const QString& callId) override;

    static std::optional<QList<CommitMealPlanMeal>> commitMeals(const ProposeMealPlanOutput& plan);
    static QSet<QString> planMealTypes(const QString& toolName,
                                       const std::optional<JSONValue>& input,
                                       const std::optional<JSONValue>& output);
    QSet<QString> committedPlanMealTypes(const QString& callId) const;

signals:
    void recordsChanged();
    void keptMemoryCallIdsChanged();
    void dismissedMemoryCallIdsChanged();
    void undoneMemoryCallIdsChanged();
    void handledUsdaRecoveryCallIdsChanged();
    // A card that cannot use its route asks the assistant with `text`.
    void chatFallbackRequested(const QString& text);
    // A card's text for the composer, not sent.
    void composerPromptRequested(const QString& text);
    void entryOpened(const AmountEditContext& context);
    // A card's action went through on `day` by a route that does not report
    // a change of history itself (one that does bumps the mutation signal,
    // which the day store hears on its own); `toolName` is the tool the
    // action stands for, as if the assistant had run it.
    void dayNeedsRefresh(const QString& toolName, const QString& day);

private:
    CardActionRecord record(const QString& type, CardActionRecord::Status status,
                            std::optional<QString> resultId = std::nullopt) const;
    void reportCardAction(CardActionType type, const QString& status, const QString& path);
    void fallbackToChat(CardActionType type);
    // The once-only gate: false when a pending or done record blocks the card;
    // otherwise writes the pending record.
    bool passGate(const QString& callId, CardActionType type);
    template <class X>
    void runCardAction(Endpoint<ToolEnvelope<X>> endpoint, CardActionType type, QString callId,
                       std::function<void()> rollback,
                       std::function<std::optional<QString>(const X&)> resultId);
    template <class X>
    OwnedTask cardActionRun(Endpoint<ToolEnvelope<X>> endpoint, CardActionType type, QString callId,
                            std::function<void()> rollback,
                            std::function<std::optional<QString>(const X&)> resultId);
    void failCardAction(CardActionType type, const QString& callId,
                        const std::optional<QString>& resultId = std::nullopt);
    void finishCardAction(const QString& callId, CardActionType type,
                          const std::optional<QString>& resultId, bool routeRefreshedHistory,
                          const std::optional<QStringList>& entryIds = std::nullopt);
    void autoDiscardOverlappingPlans(const QString& callId);
    OwnedTask commitAndEatRun(CommitMealPlanBody body, QString callId);
    void postRecordToolAction(const CardActionChatRef& ref);
    QCoro::Task<> recordToolActionRun(CardActionChatRef ref);
    OwnedTask forgetMemoryRun(QString callId, QString memoryId);
    OwnedTask verifyCommittedPlanRun(QString callId, std::optional<QString> planId,
                                     QStringList entryIds);

    const ChatSession& m_session;
    const ChatHydrator& m_hydrator;
    Services m_services;
    const ChatTranscript* m_transcript;
    QMap<QString, CardActionRecord> m_records;
    QSet<QString> m_keptMemoryCallIds;
    QSet<QString> m_dismissedMemoryCallIds;
    QSet<QString> m_undoneMemoryCallIds;
    QSet<QString> m_handledUsdaRecoveryCallIds;
    std::function<bool()> m_isGuestSession;
};
