#pragma once

#include <QWidget>

class ChatStreamingStore;
class QVBoxLayout;

// The messages waiting for the running turn, oldest first, over the
// composer: each with its text (or its image count), a button that sends it
// (with those before it) once the turn has stopped, and a remove button.
class MessageQueueStack : public QWidget {
    Q_OBJECT

public:
    explicit MessageQueueStack(ChatStreamingStore* chat, QWidget* parent = nullptr);
    void refresh();

private:
    ChatStreamingStore* m_chat;
    QVBoxLayout* m_rows;
};
