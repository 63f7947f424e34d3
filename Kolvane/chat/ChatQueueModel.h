#pragma once

#include "chat/PendingMessage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

class ChatStreamingStore;

// The messages waiting for the running turn, as the queue over the composer
// shows them: the rows oldest first, which rows show their whole text, and
// whether each row offers to send itself (only once the user stopped a turn
// with messages queued and no turn runs).
class ChatQueueModel : public QObject {
    Q_OBJECT

public:
    explicit ChatQueueModel(ChatStreamingStore* chat, QObject* parent = nullptr);

    const QList<PendingMessage>& rows() const;
    bool sendable() const;
    const QSet<QUuid>& expandedRowIDs() const { return m_expanded; }

    void toggleExpanded(const QUuid& id);
    // Sends the row at `position` together with the rows before it.
    void send(int position);
    void remove(const QUuid& id);

signals:
    // The rows, their sending or their unfolding changed.
    void changed();

private:
    QPointer<ChatStreamingStore> m_chat;
    QSet<QUuid> m_expanded;
};
