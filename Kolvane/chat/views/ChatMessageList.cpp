#include "chat/views/ChatMessageList.h"

#include "chat/ChatDayModel.h"
#include "chat/ChatScreenModel.h"
#include "chat/views/MessageBubble.h"
#include "platform/Haptics.h"

#include <QMouseEvent>
#include <QScrollBar>

ChatMessageList::ChatMessageList(ChatScreenModel* model, MessageImages* images, QWidget* parent)
    : QListView(parent)
    , m_model(model)
    , m_bubble(new MessageBubble(model, images, this)) {
    setItemDelegate(m_bubble);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setSpacing(0);
    setViewportMargins(14, 14, 14, 14);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { m_followEnd = value >= verticalScrollBar()->maximum() - 4; });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_followEnd)
            scrollToEnd();
    });
}

void ChatMessageList::setDayModel(ChatDayModel* model) {
    m_dayModel = model;
    setModel(model);
    m_followEnd = true;
    if (model) {
        // A message whose parts grew is laid out again only when its height
        // changed; otherwise its row alone is repainted.
        connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& top) {
            if (m_bubble->heightChanged(top, viewport()->width()))
                emit m_bubble->sizeHintChanged(top);
        });
    }
    scrollToEnd();
}

void ChatMessageList::scrollToEnd() {
    if (!model() || model()->rowCount() == 0)
        return;
    scrollToBottom();
}

bool ChatMessageList::scrollToAnchor(const QString& anchor) {
    if (!m_dayModel)
        return false;
    const QString id = anchor.section(QStringLiteral("#part"), 0, 0);
    const int row = m_dayModel->rowOf(id);
    if (row < 0)
        return false;
    m_followEnd = false;
    scrollTo(m_dayModel->index(row), QAbstractItemView::PositionAtCenter);
    return true;
}

void ChatMessageList::refreshVisibleRows() {
    // The bubble inputs come from the screen model each paint; repainting the
    // viewport only asks the visible rows.
    viewport()->update();
}

void ChatMessageList::mousePressEvent(QMouseEvent* event) {
    m_swipeRow = indexAt(event->position().toPoint());
    m_swipe.press(event->position());
    QListView::mousePressEvent(event);
}

void ChatMessageList::mouseMoveEvent(QMouseEvent* event) {
    if (!m_swipeRow.isValid())
        return;
    switch (m_swipe.move(event->position())) {
    case SwipeToReply::Haptic::crossed:
        Haptics::impact(HapticImpactStyle::medium);
        break;
    case SwipeToReply::Haptic::back:
        Haptics::impact(HapticImpactStyle::light);
        break;
    case SwipeToReply::Haptic::none:
        break;
    }
    if (m_swipe.active()) {
        m_bubble->setSwipe(m_swipeRow.data(ChatDayModel::IdRole).toString(),
                           m_swipe.currentOffset());
        viewport()->update(visualRect(m_swipeRow).adjusted(0, 0, 200, 0));
    }
}

void ChatMessageList::mouseReleaseEvent(QMouseEvent* event) {
    const bool trigger = m_swipe.release();
    const QPersistentModelIndex row = m_swipeRow;
    m_swipeRow = QPersistentModelIndex();
    m_bubble->setSwipe({}, 0);
    viewport()->update();
    if (trigger && row.isValid()) {
        const UIMessage message = row.data(ChatDayModel::MessageRole).value<UIMessage>();
        const QRect rect = visualRect(row);
        const auto layout = MessageBubble::layout(message, rect.width(), m_model->dayState());
        const QPoint local = event->position().toPoint() - rect.topLeft() - QPoint(0, 6);
        std::optional<ReplyToData> reply;
        for (const auto& piece : layout.pieces)
            if (piece.swipeReply && local.y() >= piece.rect.top() &&
                local.y() <= piece.rect.bottom())
                reply = piece.swipeReply;
        if (reply)
            m_model->stageReply(*reply);
        return;
    }
    if (row.isValid() && !m_swipe.failed()) {
        // A click on a quote jumps to the quoted part; on an image, opens it.
        const UIMessage message = row.data(ChatDayModel::MessageRole).value<UIMessage>();
        const QRect rect = visualRect(row);
        const auto layout = MessageBubble::layout(message, rect.width(), m_model->dayState());
        const QPoint local = event->position().toPoint() - rect.topLeft() - QPoint(0, 6);
        for (const auto& piece : layout.pieces) {
            if (!piece.rect.contains(local))
                continue;
            if (piece.element == MessageBubble::Element::replyStub && piece.anchor &&
                m_model->isOriginalLoaded(*piece.anchor))
                m_model->scrollToOriginal(*piece.anchor, piece.partIndex >= 0
                                                             ? std::optional<int>(piece.partIndex)
                                                             : std::nullopt);
            else if (piece.element == MessageBubble::Element::userImages)
                m_model->imageTapped(piece.images, (local.x() - piece.rect.left()) / 104);
            else if (piece.element == MessageBubble::Element::imageRow)
                m_model->imageTapped(piece.images, 0);
        }
    }
    QListView::mouseReleaseEvent(event);
}

void ChatMessageList::wheelEvent(QWheelEvent* event) {
    if (m_swipe.active())
        return; // the list holds still while a row is swiped
    QListView::wheelEvent(event);
}

void ChatMessageList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    if (m_followEnd)
        scrollToEnd();
}
