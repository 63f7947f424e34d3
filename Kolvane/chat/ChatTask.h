#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class ChatEventStream;

// The handle of a running turn or hydration, to cancel it. Whoever started
// the work holds it; the work checks `cancelled` at each of its steps.
struct ChatTaskHandle {
    bool cancelled = false;
    ChatEventStream* stream = nullptr; // the turn's open stream
    QStringList assistantMessageIds;   // the answers the turn's stream started
    QStringList sentIds;               // the messages the turn sends
    void cancel();
};
using ChatTask = std::shared_ptr<ChatTaskHandle>;
