#pragma once

#include "chat/HistoryMessage.h"
#include "chat/tools/CardActionRecord.h"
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
// that cannot use its route asks the assistant in the chat instead. The
// cards reach these through the screen's bubble actions, which add what
// belongs to the screen (the composer, the amount editor).
class ChatCardActions : public QObject {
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
        ChatSession* session = nullptr;
        const ChatTranscript* transcript = nullptr;
        // The shown day's thread, for the actions' chat references.
        const ChatHydrator* hydrator = nullptr;
    };

    // Restores the records from the local cache.
    ChatCardActions(const Services& services, const Parts& parts, QObject* parent = nullptr);

    const QMap<QString, CardActionRecord>& records() const { return m_records; }
    const QSet<QString>& keptMemoryCallIds() const { return m_keptMemoryCallIds; }
    const QSet<QString>& dismissedMemoryCallIds() const { return m_dismissedMemoryCallIds; }
    const QSet<QString>& undoneMemoryCallIds() const { return m_undoneMemoryCallIds; }
    const QSet<QString>& handledUsdaRecoveryCallIds() const { return m_handledUsdaRecoveryCallIds; }

    void setRecords(const QMap<QString, CardActionRecord>& records);
    void setGuestSessionProbe(std::function<bool()> probe) { m_isGuestSession = std::move(probe); }
    bool isGuestSession() const;
    std::optional<bool> foodVisibility(const QString& foodId) const;

    void setCardAction(const std::optional<CardActionRecord>& record, const QString& callId);
    std::optional<CardActionChatRef> makeChatRef(const QString& callId, CardActionType type) const;
    std::optional<QString> messageIdContainingToolCall(const QString& callId) const;
    void dismissMemory(const QString& callId);
    void markUsdaRecoveryHandled(const QString& callId);
    // Takes the last done action of each tool part from the backend's history.
    void applyRecordedCardActions(const QList<HistoryMessage>& messages);

    void keepMemory(const QString& callId, const ProposeMemoryOutput& memory);
    void undoMemory(const QString& callId, const QString& memoryId);
    void confirmFoodAdd(const QString& callId, const ProposeFoodAddOutput& food, bool isPublic);
    void setFoodVisibility(const QString& callId, bool isPublic);
    QCoro::Task<bool> updateFoodVisibility(QString foodId, bool isPublic);
    QCoro::Task<> setPreferredLanguage(QString code);
    QCoro::Task<> declineLanguagePrompt();
    void commitPlan(const QString& callId, const ProposeMealPlanOutput& plan);
    void commitAndEat(const QString& callId, const ProposeMealPlanOutput& plan);
    void markEaten(const QString& callId, const QStringList& entryIds);
    void discardPlan(const QString& callId);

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

    ChatSession& m_session;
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
