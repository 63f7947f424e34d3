#pragma once

#include "chat/ChatTimer.h"
#include "chat/MessageBubbleInput.h"
#include "chat/ReplyToData.h"
#include "chat/tools/CardActions.h"
#include "chat/tools/CardProposals.h"
#include "day/AmountEditContext.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class APIClient;
class ChatComposerModel;
class ChatScreenHost;
class ChatStreamingStore;
class DayStateStore;

// What the chat screen's message bubbles and tool cards do: reply to a
// message, jump to a quoted one (with a short highlight), open the image
// viewer, the card actions (the tool cards' CardActions: the store's card
// actions, a save may be overridden by the screen, a way forward fills the
// composer), and the amount editor of a logged entry. It
// also gives each bubble its input and says when the inputs of the rows may
// have changed (not their messages: those come with the list's row
// signals).
class ChatBubbleActions : public QObject, public CardActions {
    Q_OBJECT

public:
    static constexpr qint64 highlightMs = 1200;
    static constexpr qint64 scrollRequestMs = 80;

    struct Services {
        ChatStreamingStore* chat = nullptr;
        ChatScreenHost* host = nullptr;
        DayStateStore* dayState = nullptr;
        APIClient* api = nullptr;
        DelayScheduler* scheduler = nullptr;
    };
    // The screen's own handling of a plan's save, in place of the store's.
    struct Overrides {
        std::function<void()> onCommitPlan;
        std::function<void()> onCommitAndEat;
    };

    ChatBubbleActions(const Services& services, Overrides overrides, ChatComposerModel& composer,
                      QObject* parent = nullptr);

    // The viewer's first image for a tapped index.
    static int clampedViewerIndex(int index, int count);

    // The bubble input of `message` as the stores stand now.
    MessageBubbleInput bubbleInput(const UIMessage& message) const;
    bool isOriginalLoaded(const QString& messageId) const;

    const std::optional<QString>& highlightedAnchor() const { return m_highlightedAnchor; }
    const std::optional<QString>& pendingScrollAnchor() const { return m_pendingScrollAnchor; }
    const QStringList& viewerURLs() const { return m_viewerURLs; }
    int viewerIndex() const { return m_viewerIndex; }
    bool viewerVisible() const { return m_viewerVisible; }
    const std::optional<AmountEditContext>& amountEdit() const { return m_amountEdit; }

    void stageReply(const ReplyToData& reply);
    void scrollToOriginal(const QString& messageId, std::optional<int> partIndex);
    void scrollRequestHandled();
    void imageTapped(const QStringList& urls, int index);
    void closeViewer();
    void setViewerIndex(int index);

    // --- CardActions ---
    const QMap<QString, CardActionRecord>& records() const override;
    bool isGuestSession() const override;
    std::optional<bool> foodVisibility(const QString& foodId) const override;
    const QSet<QString>& handledUsdaRecoveryCallIds() const override;
    void commitPlan(const QString& callId, const ProposeMealPlanOutput& plan) override;
    void commitAndEat(const QString& callId, const ProposeMealPlanOutput& plan) override;
    void discardPlan(const QString& callId) override;
    void markEaten(const QString& callId, const QStringList& entryIds) override;
    void confirmFoodAdd(const QString& callId, const ProposeFoodAddOutput& food,
                        bool isPublic) override;
    void setFoodVisibility(const QString& callId, bool isPublic) override;
    QCoro::Task<bool> updateFoodVisibility(QString foodId, bool isPublic) override;
    QCoro::Task<> setPreferredLanguage(QString code) override;
    QCoro::Task<> declineLanguagePrompt() override;
    // The USDA card's way forward: the call is handled and its prompt goes
    // into the draft, after what the user has typed; nothing is sent.
    void takeUsdaWayForward(const QString& callId, const QString& prompt) override;
    void openEntry(const AmountEditContext& context) override { entryTapped(context); }
    void keepMemory(const QString& callId, const ProposeMemoryOutput& memory) override;
    void dismissMemory(const QString& callId) override;
    void undoMemory(const QString& callId, const QString& memoryId) override;

    void entryTapped(const AmountEditContext& context);
    void closeAmountEdit();
    // The amount editor's save: the number of entries changed (0: gone).
    OwnedTaskOf<qint64> saveAmount(AmountEditContext context, qint64 grams);
    OwnedTask removeEntry(AmountEditContext context);
    void wrongFood(const AmountEditContext& context);

signals:
    // The values the rows are drawn from besides their messages (the turn
    // state, the card records, the highlight) may differ.
    void bubbleInputsChanged();
    void highlightChanged();
    void viewerChanged();
    void amountEditChanged();
    // The list should bring `anchor` into the middle of the view.
    void scrollRequested(const QString& anchor);

private:
    ChatStreamingStore* m_chat;
    ChatScreenHost* m_host;
    DayStateStore* m_dayState;
    APIClient* m_api;
    Overrides m_overrides;
    ChatComposerModel& m_composer;

    std::optional<QString> m_highlightedAnchor;
    std::optional<QString> m_pendingScrollAnchor;
    ChatTimer m_highlightTimer;
    QStringList m_viewerURLs;
    int m_viewerIndex = 0;
    bool m_viewerVisible = false;
    std::optional<AmountEditContext> m_amountEdit;
};
