#pragma once

#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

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
        toolInputError,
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
    QString name;           // toolInputStart, toolInputAvailable, toolInputError ("toolName")
    QString inputTextDelta; // toolInputDelta
    JSONValue input;        // toolInputAvailable
    JSONValue output;       // toolOutputAvailable
    QString errorText;      // toolOutputError, toolInputError, error
    QString type;           // unknown: the type as received

    static SSEFrame start(QString messageId);
    static SSEFrame textDeltaFrame(QString id, QString delta);
    static SSEFrame ofKind(Kind kind);

    // Reads "type" and the payload keys of that type; throws DecodingError
    // when "type" or a required key is missing, null or mistyped.
    static SSEFrame fromJson(const JsonReader& json);

    // The frame read straight from the payload's bytes, for the bulk of a
    // stream: a flat JSON object whose members are all texts, of a type that
    // needs no other value (the deltas, starts and ends). Nothing for
    // anything else, and for anything this reader is not sure of (a repeated
    // key, a missing one, a lone surrogate): fromJson then reads the payload
    // in full, and reports its faults. Where it gives a frame, it is the one
    // fromJson gives. The bytes must be valid UTF-8.
    static std::optional<SSEFrame> fromFlatObject(QByteArrayView utf8);

    friend bool operator==(const SSEFrame&, const SSEFrame&) = default;
};
