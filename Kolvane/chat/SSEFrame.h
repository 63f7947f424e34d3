#pragma once

#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QString>

// One frame of the chat's event stream: the JSON object of one data line,
// told apart by its "type". Only the payload fields of the frame's kind are
// set; the others keep their defaults.
struct SSEFrame {
    enum class Kind {
        start,
        startStep,
        textStart,
        textDelta,
        textEnd,
        reasoningStart,
        reasoningDelta,
        reasoningEnd,
        toolInputStart,
        toolInputDelta,
        toolInputAvailable,
        toolOutputAvailable,
        toolOutputError,
        finishStep,
        finish,
        error,
        unknown
    };

    Kind kind = Kind::unknown;
    QString messageId;      // start
    QString id;             // text and reasoning frames
    QString delta;          // textDelta, reasoningDelta
    QString callId;         // tool frames ("toolCallId")
    QString name;           // toolInputStart, toolInputAvailable ("toolName")
    QString inputTextDelta; // toolInputDelta
    JSONValue input;        // toolInputAvailable
    JSONValue output;       // toolOutputAvailable
    QString errorText;      // toolOutputError, error
    QString type;           // unknown: the type as received

    static SSEFrame start(QString messageId);
    static SSEFrame textDeltaFrame(QString id, QString delta);
    static SSEFrame ofKind(Kind kind);

    // Reads "type" and the payload keys of that type; throws DecodingError
    // when "type" or a required key is missing, null or mistyped.
    static SSEFrame fromJson(const JsonReader& json);

    friend bool operator==(const SSEFrame&, const SSEFrame&) = default;
};
