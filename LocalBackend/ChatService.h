#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace localbackend {

class BackendStore;
class DayService;

// The chat history: one thread per user and local day, holding the messages
// of every turn in the order they arrived, as the history routes serve them.
class ChatService {
public:
    ChatService(BackendStore& store, DayService& days);

    // The id of the user's thread for `date`; made when there is none.
    QString threadFor(const QString& userId, const QString& date);
    // Appends the messages ({id, role, parts}) that the day's thread does not
    // hold yet, in order; a message already stored keeps its first form.
    void storeMessages(const QString& userId, const QString& date, const QJsonArray& messages);
    // {"threads": [...]}, the latest day first.
    QJsonObject threads(const QString& userId);
    // {"messages": [...]} of one of the user's threads; 404 for any other id.
    QJsonObject messages(const QString& userId, const QString& threadId);
    // Signing in with a guest session's id attaches that guest's demo to the
    // account: the guest's conversation joins the account's threads of the
    // same days, after what they hold. An id that is not a guest's, or the
    // account's own, attaches nothing.
    void adoptGuestConversation(const QString& guestId, const QString& userId);
    // Notes a card action ({threadId, messageId, toolCallId, action{type}}) on
    // the tool part it came from, so that history shows the card as acted on.
    // A reference to nothing of the user's is ignored.
    void recordAction(const QString& userId, const QJsonObject& chatRef,
                      const std::optional<QString>& resultId = std::nullopt);

private:
    BackendStore& m_store;
    DayService& m_days;
};

} // namespace localbackend
