#pragma once

#include "chat/ChatScreenModel.h"
#include "chat/views/StreamErrorPill.h"
#include "day/DayScreens.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ChatImagePicker;
class ChatMessageList;
class MessageImages;
class MicPermissionDeniedBar;
class RecordingComposerBar;
class MessageQueueStack;
class PasteableComposerField;
class QLabel;
class QShortcut;
class QToolButton;
class QVBoxLayout;
class ReplyPill;
class StreamErrorPill;

// The chat screen of one day: the message list, the bottom stack (error
// pills, queued messages, reply pill, composer) and the notices over it. It
// lays out from its ChatScreenModel and forwards input to it.
class ChatView : public QWidget {
    Q_OBJECT

public:
    // The view owns its model. `picker` null: the file dialog.
    explicit ChatView(std::unique_ptr<ChatScreenModel> model, ChatImagePicker* picker = nullptr,
                      int topContentInset = 0, QWidget* parent = nullptr);
    ~ChatView() override;

    ChatScreenModel& model() const { return *m_model; }
    ChatMessageList* list() const { return m_list; }
    PasteableComposerField* field() const { return m_field; }
    QToolButton* slotButton() const { return m_slotButton; }
    QWidget* notices() const { return m_notices; }
    ReplyPill* replyPill() const { return m_replyPill; }
    // The shown day's history-load and turn error pills; null when none.
    StreamErrorPill* hydrationPill() const { return m_hydrationPill; }
    StreamErrorPill* streamPill() const { return m_streamPill; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildComposer(QVBoxLayout* bottom);
    void dayChanged();
    void refresh();
    void refreshList();
    void refreshDraft();
    void refreshFocus();
    void refreshVoice();
    void refreshControls();
    void refreshReply();
    void refreshNotices();
    void refreshAttachments();
    void refreshErrors();
    // Returns the pill when this call made it, for the caller to connect.
    StreamErrorPill* showErrorPill(QPointer<StreamErrorPill>& pill,
                                   const std::optional<ChatStreamError>& error, bool first);
    void layoutErrors();
    void importImages();
    void presentSheets();
    void placeNotices();
    void applyScrollRules();
    void refreshDayCard();

    std::unique_ptr<ChatImagePicker> m_ownPicker;
    ChatImagePicker* m_picker;
    ChatScreenModel* m_model;
    MessageImages* m_images;
    ChatMessageList* m_list;
    ChatDayCardModel::Card::Kind m_dayCardKind = ChatDayCardModel::Card::Kind::none;
    QList<DaySlotInstance> m_dayCardSlots;
    // The values the list's scrolling rules watch, as last seen.
    struct Watched {
        int messageCount = -1;
        int lastPartCount = -1;
        bool inFlight = false;
        bool awaitingReply = false;
        bool hydrating = false;
    } m_watched;
    QWidget* m_errors;
    QVBoxLayout* m_errorRows;
    MessageQueueStack* m_queue;
    ReplyPill* m_replyPill;
    MicPermissionDeniedBar* m_micBar;
    RecordingComposerBar* m_recordingBar;
    QWidget* m_card;
    QWidget* m_attachments;
    PasteableComposerField* m_field;
    QWidget* m_controls;
    QToolButton* m_planButton;
    QToolButton* m_attachButton;
    QToolButton* m_estimateButton;
    QToolButton* m_micButton;
    QToolButton* m_slotButton;
    QShortcut* m_stopShortcut;
    QWidget* m_realtime;
    QLabel* m_realtimeLabel;
    QWidget* m_notices;
    QPointer<QWidget> m_amountDialog;
    QPointer<QWidget> m_camera; // the camera sheet while it is open
    QPointer<QWidget> m_viewerDialog;
    QPointer<StreamErrorPill> m_hydrationPill;
    QPointer<StreamErrorPill> m_streamPill;
    bool m_replyWanted = false;
    QString m_attachmentsShown = QStringLiteral("-");
    bool m_syncingDraft = false;
    bool m_importerOpen = false;
    bool m_importerQueued = false;
};
