#pragma once

#include "chat/ChatBubbleActions.h"
#include "chat/ChatComposerModel.h"
#include "chat/ChatDayCardModel.h"
#include "chat/ChatDictationModel.h"
#include "chat/ChatNoticesModel.h"
#include "chat/ChatQueueModel.h"
#include "chat/ChatScreenHost.h"
#include "chat/ChatStreamError.h"
#include "chat/ChatStreamingStore.h"
#include "chat/ChatVoice.h"
#include "chat/UIMessage.h"
#include "day/DayScreens.h"
#include "day/DayStateStore.h"
#include "day/DelayScheduler.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class APIClient;
class ChatDayModel;
class ChatDecodedImages;
class ChatImageFolder;
class Clock;
class MessageImages;
class URLOpener;
class UserDefaults;

// The chat screen without widgets. It is the screen's one subscriber to the
// stores and hands each job to a small model with its own signals:
//   composer()   the draft, its images, the focus and the slot button;
//   dictation()  live and recorded dictation and dictated barcodes;
//   notices()    the notices over the screen and their timers;
//   bubbles()    what the message bubbles and tool cards do;
//   dayCard()    the day card and the catch-up banner;
//   queue()      the messages waiting for the running turn.
// Itself it keeps the list: the shown day's messages as a list model with
// row signals (a streamed delta changes one row), the list's own state
// (loading, typing, message and part counts) and the day's error pills. The
// view lays out from these and forwards input to them; tests drive them alone.
class ChatScreenModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        ChatStreamingStore* chat = nullptr;
        ChatScreenHost* host = nullptr;
        DayStateStore* dayState = nullptr;
        APIClient* api = nullptr;
        ChatVoice* voice = nullptr;
        UserDefaults* defaults = nullptr; // the morning card's dismissed days; may be null
        const Clock* clock = nullptr;
        DelayScheduler* scheduler = nullptr;
        // The images the messages show: the chat's own folder and the app's
        // decoded images (null: the screen keeps its own); the opener of the
        // answers' web links (null: links stay shut).
        const ChatImageFolder* imageFolder = nullptr;
        ChatDecodedImages* decodedImages = nullptr;
        URLOpener* opener = nullptr;
        // Builds the day cards' "Add a food" rows; none: no row.
        AddFoodRowFactory addFoodRow;
        // The day cards' training-type lists and checkup forms; none: the
        // list keeps no catalogue, the form says it is not available.
        TrainingTypeListFactory trainingTypeList;
        CheckupFormModelFactory checkupForm;
    };

    struct Options {
        bool isStandalone = false;
        std::function<void()> onCommitPlanOverride;
        std::function<void()> onCommitAndEatOverride;
    };

    // What the list shows besides its rows, and the values its scrolling
    // rules watch.
    struct ListState {
        int messageCount = 0;
        int lastPartCount = 0;
        bool inFlight = false;
        bool awaitingReply = false;
        bool hydrating = false;
        friend bool operator==(const ListState&, const ListState&) = default;
    };

    ChatScreenModel(const Services& services, Options options, QObject* parent = nullptr);
    ~ChatScreenModel() override;

    // Whether the running turn of the shown day has produced nothing yet.
    static bool isAwaitingReply(bool inFlight, const std::optional<QString>& streamingDate,
                                const QString& currentDate, const QList<UIMessage>& messages);

    // The screen came on display: the standalone screen loads the day's
    // history; both catch up with dictation and take the handed-over draft.
    void appeared();
    // The app became active.
    void becameActive();

    ChatComposerModel& composer() { return m_composer; }
    ChatDictationModel& dictation() { return m_dictation; }
    ChatNoticesModel& notices() { return m_notices; }
    ChatBubbleActions& bubbles() { return m_bubbles; }
    ChatDayCardModel& dayCard() { return m_dayCard; }
    ChatQueueModel& queue() { return m_queue; }

    // The shown day's messages, one row per message, keyed by id. Made again
    // when the shown day changes (dayModelChanged).
    ChatDayModel* dayModel() const { return m_dayModel; }
    const ListState& listState() const { return m_listState; }
    bool isAwaitingReply() const { return m_listState.awaitingReply; }
    // The shown day's history-load and turn errors.
    std::optional<ChatStreamError> hydrationError() const;
    std::optional<ChatStreamError> streamError() const;
    bool errorAtSettle() const;
    const std::optional<ReplyToData>& stagedReply() const;
    bool isStandalone() const { return m_options.isStandalone; }

    ChatStreamingStore& chat() const { return *m_chat; }
    DayStateStore* dayState() const { return m_dayState; }
    ChatScreenHost* host() const { return m_host; }
    ChatVoice& voice() const { return *m_voice; }
    const Clock* clock() const { return m_clock; }
    // The messages' images, loaded for this screen.
    MessageImages& images() const { return *m_images; }
    ChatDecodedImages* decodedImages() const { return m_decodedImages; }
    URLOpener* opener() const { return m_opener; }
    // The day's screens over this screen's services, for the day cards and
    // sheets the chat shows.
    DayScreens dayScreens() const;
    // Builds the training type list the catch-up sheet opens.
    const TrainingTypeListFactory& trainingTypeList() const { return m_trainingTypeList; }
    // The chat's image folder; empty when there is none.
    QString imageDirectory() const;
    // The day card's models for the shown day, their buttons wired to this
    // screen: the slot queue holding `slotList` (an entry's tap opens the amount
    // editor, a refresh loads the day again) and the morning card.
    std::unique_ptr<SlotQueueModel> makeSlotQueue(const QList<DaySlotInstance>& slotList);
    std::unique_ptr<MorningForkModel> makeMorningFork() const;
    // The repeat-tomorrow card's model for the day `date`.
    std::unique_ptr<RepeatTomorrowModel> makeRepeatTomorrow(QString date) const;
    // The day record the day store holds; null while there is none.
    const DayState* shownDayState() const;

    void retryHydration();
    void resumeAfterError();

signals:
    void dayModelChanged();
    // A value of listState() changed.
    void listStateChanged();
    void errorsChanged();
    void stagedReplyChanged();

private:
    void onChatSheetOpenChanged();
    void remakeDayModel();
    void updateListState();

    QPointer<ChatStreamingStore> m_chat;
    QPointer<ChatScreenHost> m_host;
    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    QPointer<ChatVoice> m_voice;
    const Clock* m_clock;
    UserDefaults* m_defaults;
    DelayScheduler* m_scheduler;
    const ChatImageFolder* m_imageFolder;
    ChatDecodedImages* m_decodedImages;
    URLOpener* m_opener;
    AddFoodRowFactory m_addFoodRow;
    TrainingTypeListFactory m_trainingTypeList;
    CheckupFormModelFactory m_checkupForm;
    Options m_options;

    ChatComposerModel m_composer;
    ChatNoticesModel m_notices;
    ChatDictationModel m_dictation;
    ChatBubbleActions m_bubbles;
    ChatDayCardModel m_dayCard;
    ChatQueueModel m_queue;
    ChatDayModel* m_dayModel = nullptr;
    MessageImages* m_images;
    ListState m_listState;
};
