#include "chat/views/ChatListFollower.h"

#include "chat/ChatScreenModel.h"
#include "chat/MessageImages.h"
#include "chat/views/ChatMessageList.h"
#include "chat/views/HighlightFlash.h"
#include "chat/views/MessageBubble.h"

#include <QTimer>

ChatListFollower::ChatListFollower(ChatScreenModel& model, ChatMessageList* list)
    : QObject(list)
    , m_model(model)
    , m_list(list) {
    // A streamed delta reaches only the list's row (through the day model),
    // nothing here.
    ChatBubbleActions* bubbles = &m_model.bubbles();
    connect(bubbles, &ChatBubbleActions::bubbleInputsChanged, m_list,
            &ChatMessageList::refreshVisibleRows);
    connect(bubbles, &ChatBubbleActions::scrollRequested, this, [this](const QString& anchor) {
        m_list->scrollToAnchor(anchor, /*animated=*/true);
        QTimer::singleShot(ChatBubbleActions::scrollRequestMs, &m_model.bubbles(),
                           &ChatBubbleActions::scrollRequestHandled);
    });
    // The field took focus: the end comes into view once the keyboard
    // focus has settled.
    connect(&m_model.composer(), &ChatComposerModel::scrollToBottomRequested, this, [this] {
        m_list->scrollToBottom(true, 50);
        m_list->scrollToBottom(true, 300);
    });
    connect(&m_model, &ChatScreenModel::dayModelChanged, this, &ChatListFollower::dayChanged);
    connect(&m_model, &ChatScreenModel::listStateChanged, this, &ChatListFollower::refresh);
    connect(&m_model.images(), &MessageImages::loaded, m_list,
            &ChatMessageList::refreshVisibleRows);
    connect(new HighlightFlash(&m_model), &HighlightFlash::changed, m_list, [this] {
        for (MessageBubble* bubble : m_list->findChildren<MessageBubble*>())
            bubble->applyHighlight();
    });
}

void ChatListFollower::dayChanged() {
    m_list->setDayModel(m_model.dayModel());
    m_watched = {};
    m_watched.messageCount = -1;
    refresh();
}

void ChatListFollower::refresh() {
    const ChatScreenModel::ListState& state = m_model.listState();
    m_list->setLoading(state.hydrating);
    m_list->setTyping(state.awaitingReply);
    applyScrollRules();
}

void ChatListFollower::appeared() {
    m_list->scrollToBottom(false, 50);
    m_list->scrollToBottom(false, 250);
}

// Scrolling follows the conversation: each new message or part, a turn
// starting or ending, the reply about to begin, the field taking focus and a
// day's history arriving bring the end into view, some after short delays so
// that rows laid out meanwhile are included.
void ChatListFollower::applyScrollRules() {
    const ChatScreenModel::ListState& state = m_model.listState();
    Watched now;
    now.messageCount = state.messageCount;
    now.lastPartCount = state.lastPartCount;
    now.inFlight = state.inFlight;
    now.awaitingReply = state.awaitingReply;
    now.hydrating = state.hydrating;
    const Watched before = std::exchange(m_watched, now);
    if (before.messageCount < 0)
        return; // the first look only records
    if (now.messageCount != before.messageCount || now.lastPartCount != before.lastPartCount ||
        now.inFlight != before.inFlight)
        m_list->scrollToBottom(true, 0);
    if (now.awaitingReply && !before.awaitingReply) {
        m_list->scrollToBottom(true, 50);
        m_list->scrollToBottom(true, 200);
    }
    if (!now.hydrating && before.hydrating) {
        for (const int delay : {50, 200, 500})
            m_list->scrollToBottom(false, delay);
    }
}
