#pragma once

#include <QSet>
#include <QUuid>
#include <QWidget>

class ChatStreamingStore;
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

    explicit MessageQueueStack(ChatStreamingStore* chat, QWidget* parent = nullptr);
    void refresh();

    const QSet<QUuid>& expandedRowIDs() const { return m_expanded; }
    void toggleExpanded(const QUuid& id);
    // The rows on show, oldest first.
    QList<QWidget*> rows() const;

private:
    void send(int position);
    void remove(const QUuid& id);

    ChatStreamingStore* m_chat;
    QVBoxLayout* m_rows;
    QSet<QUuid> m_expanded;
};
