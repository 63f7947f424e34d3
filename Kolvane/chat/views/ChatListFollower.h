#pragma once

#include <QObject>

class ChatMessageList;
class ChatScreenModel;

// Keeps the chat's message list in step with its screen model: the shown
// day's rows, the loading and typing rows, the rows drawn again when their
// inputs or images change, the jump highlight, and the scrolling rules that
// follow the conversation.
class ChatListFollower : public QObject {
    Q_OBJECT

public:
    ChatListFollower(ChatScreenModel& model, ChatMessageList* list);

    // The list takes the shown day's model and settles at its end.
    void dayChanged();
    void refresh();
    // On first appearance the list settles at its end.
    void appeared();

private:
    void applyScrollRules();

    ChatScreenModel& m_model;
    ChatMessageList* m_list;
    // The values the list's scrolling rules watch, as last seen.
    struct Watched {
        int messageCount = -1;
        int lastPartCount = -1;
        bool inFlight = false;
        bool awaitingReply = false;
        bool hydrating = false;
    } m_watched;
};
