#pragma once

#include <QWidget>

class ChatQueueModel;
class QAbstractButton;
class QVBoxLayout;

// The messages waiting for the running turn, oldest first, over the
// composer. A row shows thumbnails of the message's first four images (and a
// "+n" chip for the rest) and its text in at most two lines, all of it after
// a click on the text. Every row has a remove button; once the user stopped a
// turn with messages queued and no turn runs, each row also offers to send
// itself together with the messages before it.
class MessageQueueStack : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxThumbnails = 4;

    explicit MessageQueueStack(ChatQueueModel& model, QWidget* parent = nullptr);
    void refresh();

    ChatQueueModel& model() const { return m_model; }
    // The rows on show, oldest first.
    QList<QWidget*> rows() const;

private:
    ChatQueueModel& m_model;
    QVBoxLayout* m_rows;
};
