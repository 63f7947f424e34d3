#pragma once

#include "chat/ChatStreamError.h"
#include "net/JSONValue.h"

#include <QString>

#include <optional>

// One meaningful thing that happened in a chat turn's answer, as the stream
// client hands it to the chat store. `messageId` is always the assistant
// message the stream started; only the payload fields of the event's kind are
// set.
struct UIStreamEvent {
    enum class Kind {
        assistantMessageStarted, // messageId
        textAppended,            // messageId, partId, delta
        reasoningStarted,        // messageId, partId
        reasoningAppended,       // messageId, partId, delta
        reasoningFinished,       // messageId, partId
        toolPartStarted,         // messageId, callId, name
        toolPartInputAvailable,  // messageId, callId, name, value (the input)
        toolPartCompleted,       // messageId, callId, value (the output)
        toolPartFailed,          // messageId, callId, errorText
        toolPartRefused,         // messageId, callId, name, errorText (the input was refused)
        messageFinished,         // messageId
        streamFailed             // error (always protocolError)
    };

    Kind kind = Kind::messageFinished;
    QString messageId;
    QString partId;
    QString delta;
    QString callId;
    QString name;
    JSONValue value;
    QString errorText;
    std::optional<ChatStreamError> error;
};
