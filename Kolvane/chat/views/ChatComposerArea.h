#pragma once

#include <QWidget>

class ChatComposerCard;
class ChatErrorPills;
class ChatScreenModel;
class MessageQueueStack;
class MicPermissionDeniedBar;
class ReplyPill;

// The bottom stack of the chat screen, top to bottom: the error pills, the
// queued messages, the staged reply's pill, the gap chips and repeat card,
// the microphone permission bar and the composer card. It shows the reply
// pill and the permission bar from the screen model; the other parts follow
// the model themselves.
class ChatComposerArea : public QWidget {
    Q_OBJECT

public:
    explicit ChatComposerArea(ChatScreenModel& model, QWidget* parent = nullptr);

    ChatErrorPills* errors() const { return m_errors; }
    ReplyPill* replyPill() const { return m_replyPill; }
    ChatComposerCard* card() const { return m_card; }

    // Everything drawn again in the current colours.
    void recolor();
    // Everything from the model.
    void refresh();

private:
    void refreshReply();
    void refreshMicBar();

    ChatScreenModel& m_model;
    ChatErrorPills* m_errors;
    MessageQueueStack* m_queue;
    ReplyPill* m_replyPill;
    MicPermissionDeniedBar* m_micBar;
    ChatComposerCard* m_card;
    bool m_replyWanted = false;
};
