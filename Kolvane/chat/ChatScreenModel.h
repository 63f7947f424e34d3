#pragma once

#include "chat/ChatScreenHost.h"
#include "chat/ChatStreamingStore.h"
#include "chat/ChatVoice.h"
#include "chat/MessageBubbleInput.h"
#include "chat/ReplyToData.h"
#include "chat/UIMessage.h"
#include "chat/tools/CardProposals.h"
#include "day/AmountEditContext.h"
#include "day/DayGap.h"
#include "day/DaySlotInstance.h"
#include "day/DayStateStore.h"
#include "day/DelayScheduler.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <optional>

class APIClient;
class Clock;
class UserDefaults;

// The chat screen without widgets: the composer's draft and images, the
// notices and their timers, the highlight and scroll requests, the presented
// sheets, and every action of the screen against the chat and day stores.
// The view lays out from it and forwards input to it; tests drive it alone.
class ChatScreenModel : public QObject {
    Q_OBJECT

public:
    enum class ComposerSlot {
        send,
        stop,
        none
    };
    enum class ImageList {
        picked,
        camera,
        pasted
    };

    // The card above the messages of a standalone screen.
    struct DayCard {
        enum class Kind {
            none,
            slotQueue,
            morningFork,
            checklist
        };
        Kind kind = Kind::none;
        QList<DaySlotInstance> slotList;
        QList<DayGap> gaps;
        bool isFutureDay = false;
        RelativeDay relation = RelativeDay::today;
    };

    struct Services {
        ChatStreamingStore* chat = nullptr;
        ChatScreenHost* host = nullptr;
        DayStateStore* dayState = nullptr;
        APIClient* api = nullptr;
        ChatVoice* voice = nullptr;
        UserDefaults* defaults = nullptr; // the morning card's dismissed days; may be null
        const Clock* clock = nullptr;
        DelayScheduler* scheduler = nullptr;
    };

    struct Options {
        bool isStandalone = false;
        std::function<void()> onCommitPlanOverride;
        std::function<void()> onCommitAndEatOverride;
    };

    // How long each notice shows, and the highlight flash.
    static constexpr qint64 replyReadyMs = 4000;
    static constexpr qint64 voiceErrorMs = 2000;
    static constexpr qint64 transcribeRetryMs = 6000;
    static constexpr qint64 transcribeEmptyMs = 2000;
    static constexpr qint64 barcodeToastMs = 4000;
    static constexpr qint64 highlightMs = 1200;
    static constexpr qint64 scrollRequestMs = 80;

    ChatScreenModel(const Services& services, Options options, QObject* parent = nullptr);
    ~ChatScreenModel() override;

    // The screen came on display: the standalone screen loads the day's
    // history; both catch up with dictation and take the handed-over draft.
    void appeared();
    // The app became active.
    void becameActive();

    // --- Rules -------------------------------------------------------------
    // 8 to 14 decimal digits of any script, nothing else.
    static bool looksLikeBarcode(const QString& text);
    static ComposerSlot composerSlot(const QString& draft, bool hasImages, bool inFlight,
                                     const std::optional<QString>& streamingDate,
                                     const QString& currentDate);
    // Whether the running turn of the shown day has produced nothing yet.
    static bool isAwaitingReply(bool inFlight, const std::optional<QString>& streamingDate,
                                const QString& currentDate, const QList<UIMessage>& messages);
    // The viewer's first image for a tapped index.
    static int clampedViewerIndex(int index, int count);
    // "today", "yesterday", "tomorrow", or the date as "ddd d MMM" (a fixed
    // order: Qt has no skeleton-based formats).
    static QString relativeDayLabel(const QString& day, const QDateTime& now);

    // --- Derived values ----------------------------------------------------
    ComposerSlot composerSlot() const;
    QString composerPlaceholder() const;
    std::optional<QString> planPrompt() const;
    QList<QImage> allImages() const;
    bool isAwaitingReply() const;
    bool isVoiceBusy() const;
    bool isStandalone() const { return m_options.isStandalone; }
    // The bubble input of `message` as the stores stand now.
    MessageBubbleInput bubbleInput(const UIMessage& message) const;
    bool isOriginalLoaded(const QString& messageId) const;
    bool errorAtSettle() const;
    bool catchUpBannerShown() const;
    int catchUpCount() const;
    bool micPermissionBarShown() const;
    QString replyReadyText() const;
    // Which day card shows: only on a standalone screen whose day store holds
    // the app's day, after the history loaded without an error; the slot
    // queue whenever there are slots, else on an empty day the morning card
    // (today, plan open, not dismissed) or the checklist of open gaps.
    DayCard dayCard() const;

    // --- State -------------------------------------------------------------
    const QString& draft() const { return m_draft; }
    const QList<QImage>& images(ImageList list) const;
    bool inputFocused() const { return m_inputFocused; }
    bool cameraSheetVisible() const { return m_cameraSheetVisible; }
    bool showFileImporter() const { return m_showFileImporter; }
    bool showPermissionBanner() const { return m_showPermissionBanner; }
    bool voiceErrorVisible() const { return m_voiceErrorVisible; }
    bool transcribeRetryVisible() const { return m_transcribeRetryVisible; }
    bool transcribeEmptyVisible() const { return m_transcribeEmptyVisible; }
    bool sentAsBarcodeVisible() const { return m_sentAsBarcodeVisible; }
    const QString& sentAsBarcodeDigits() const { return m_sentAsBarcodeDigits; }
    const std::optional<AmountEditContext>& amountEdit() const { return m_amountEdit; }
    const std::optional<QString>& highlightedAnchor() const { return m_highlightedAnchor; }
    const std::optional<QString>& pendingScrollAnchor() const { return m_pendingScrollAnchor; }
    const QStringList& viewerURLs() const { return m_viewerURLs; }
    int viewerIndex() const { return m_viewerIndex; }
    bool viewerVisible() const { return m_viewerVisible; }
    const std::optional<QString>& offDayCompletionVisibleDate() const {
        return m_offDayCompletionVisibleDate;
    }
    bool forkDismissed() const { return m_forkDismissed; }
    bool catchUpOpen() const { return m_catchUpOpen; }

    ChatStreamingStore& chat() const { return *m_chat; }
    APIClient* api() const { return m_api; }
    DayStateStore* dayState() const { return m_dayState; }
    ChatVoice& voice() const { return *m_voice; }

    // --- Composer ----------------------------------------------------------
    void setDraft(const QString& text);
    void setInputFocused(bool focused);
    void addImages(ImageList list, const QList<QImage>& images);
    void removeImage(ImageList list, int index);
    void sendDraft();
    void stopAssistant();
    void openFileImporter();
    void closeFileImporter();
    void openCamera();
    void cameraCaptured(const QImage& image);
    void cameraCancelled();
    void openEstimate();
    void clearStagedReply();

    // --- Draft helpers -----------------------------------------------------
    void appendToDraft(const QString& text);
    void seedPlanPrompt();

    // --- Voice -------------------------------------------------------------
    void startVoiceDictation();
    void openMicSettings();

    // --- Barcodes ----------------------------------------------------------
    void sendAsBarcode(const QString& digits);
    void undoBarcodeSend();

    // --- Notices -----------------------------------------------------------
    void showVoiceError();
    void showTranscribeRetry();
    void showTranscribeEmpty();
    void handlePendingOffDayCompletion();
    void switchToOffDayCompletion();
    void retryTranscriptionFromNotice();

    // --- Bubble and card actions -------------------------------------------
    void stageReply(const ReplyToData& reply);
    void scrollToOriginal(const QString& messageId, std::optional<int> partIndex);
    void imageTapped(const QStringList& urls, int index);
    void closeViewer();
    void setViewerIndex(int index);
    void commitPlan(const QString& callId, const ProposeMealPlanOutput& plan);
    void commitAndEat(const QString& callId, const ProposeMealPlanOutput& plan);
    void markAsEaten(const QString& callId, const QStringList& entryIds);
    void discardPlan(const QString& callId);
    void confirmFoodAdd(const QString& callId, const ProposeFoodAddOutput& food, bool isPublic);
    void setFoodVisibility(const QString& callId, bool isPublic);
    QCoro::Task<bool> updateFoodVisibility(QString foodId, bool isPublic);
    void keepMemory(const QString& callId, const ProposeMemoryOutput& memory);
    void dismissMemory(const QString& callId);
    void undoMemory(const QString& callId, const QString& memoryId);
    // The USDA card's recovery: the call is handled and its prompt goes
    // into the draft.
    void usdaRecovery(const QString& callId, const QString& prompt);
    void entryTapped(const AmountEditContext& context);
    void closeAmountEdit();
    // The amount editor's save: the number of entries changed (0: gone).
    QCoro::Task<qint64> saveAmount(AmountEditContext context, qint64 grams);
    QCoro::Task<> removeEntry(AmountEditContext context);
    void wrongFood(const AmountEditContext& context);
    void openCatchUp();
    void closeCatchUp();
    void catchUpAddSomething(const QString& text);
    void dismissFork();
    // The checklist's tap: the gap's prompt for this hour into the draft.
    void dayCardGapTapped(DayGap gap);
    void planTomorrow();
    // The slot queue's "start checkup": the checkup form for the slot when
    // the day has its fields, else a prompt into the draft.
    void startCheckup(const DaySlotInstance& slot);
    // The slot queue's "edit my day".
    void editDay();
    void scrollRequestHandled();

signals:
    // Any state of the screen changed.
    void changed();
    // The list should bring `anchor` into the middle of the view.
    void scrollRequested(const QString& anchor);
    // The list should follow to the bottom.
    void scrollToBottomRequested();

private:
    class Timer {
    public:
        DelayScheduler::Ticket ticket = 0;
    };

    void restart(Timer& timer, qint64 ms, std::function<void()> expiry);
    void cancel(Timer& timer);
    QDateTime now() const;
    void onChatSheetOpenChanged();
    void onTranscribePhaseChanged();
    void onLiveTextChanged();
    void onPendingFinalTextChanged();
    void onComposerDraftChanged();
    void reloadForkDismissed();
    void clearComposer();

    QPointer<ChatStreamingStore> m_chat;
    QPointer<ChatScreenHost> m_host;
    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    QPointer<ChatVoice> m_voice;
    UserDefaults* m_defaults;
    const Clock* m_clock;
    DelayScheduler* m_scheduler;
    Options m_options;

    QString m_draft;
    QList<QImage> m_picked;
    QList<QImage> m_pasted;
    QList<QImage> m_camera;
    bool m_cameraSheetVisible = false;
    bool m_showFileImporter = false;
    bool m_showPermissionBanner = false;
    bool m_voiceErrorVisible = false;
    Timer m_voiceErrorTimer;
    bool m_transcribeRetryVisible = false;
    Timer m_transcribeRetryTimer;
    bool m_transcribeEmptyVisible = false;
    Timer m_transcribeEmptyTimer;
    bool m_sentAsBarcodeVisible = false;
    QString m_sentAsBarcodeDigits;
    // The queued row of a barcode sent while a turn ran: its Undo removes
    // that row rather than the running turn.
    std::optional<QUuid> m_sentAsBarcodeQueuedId;
    Timer m_sentAsBarcodeTimer;
    bool m_inputFocused = false;
    std::optional<AmountEditContext> m_amountEdit;
    std::optional<QString> m_highlightedAnchor;
    std::optional<QString> m_pendingScrollAnchor;
    Timer m_highlightTimer;
    QStringList m_viewerURLs;
    int m_viewerIndex = 0;
    bool m_viewerVisible = false;
    std::optional<QString> m_offDayCompletionVisibleDate;
    Timer m_offDayCompletionTimer;
    bool m_forkDismissed = false;
    bool m_catchUpOpen = false;
};
