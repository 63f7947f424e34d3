#pragma once

#include "chat/views/SwipeToReply.h"

#include <QListView>
#include <QPointer>

class ChatDayModel;
class ChatScreenModel;
class MessageBubble;
class MessageImages;

// The day's messages: a list over the day's row model, painted by
// MessageBubble. A streamed delta changes one row and repaints that row only;
// a change of the screen's values repaints the visible rows whose drawn-from
// values differ. Swiping a row to the right stages a reply to the piece under
// the pointer; the list does not scroll meanwhile.
class ChatMessageList : public QListView {
    Q_OBJECT

public:
    ChatMessageList(ChatScreenModel* model, MessageImages* images, QWidget* parent = nullptr);

    void setDayModel(ChatDayModel* model);
    ChatDayModel* dayModel() const { return m_dayModel; }
    MessageBubble* bubble() const { return m_bubble; }

    // Brings the row (or part) of `anchor` to the middle; false when absent.
    bool scrollToAnchor(const QString& anchor);
    void scrollToEnd();
    // Repaints the visible rows whose values changed since they were drawn.
    void refreshVisibleRows();
    // Room above the first row, for a host that lays content over the top.
    void setTopInset(int inset) { setViewportMargins(14, 14 + inset, 14, 14); }
    const SwipeToReply& swipe() const { return m_swipe; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ChatScreenModel* m_model;
    MessageBubble* m_bubble;
    QPointer<ChatDayModel> m_dayModel;
    SwipeToReply m_swipe;
    QPersistentModelIndex m_swipeRow;
    bool m_followEnd = true;
};
