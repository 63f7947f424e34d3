/*
 * Turns stream events into short readable strings, so that a test can compare a sequence of events
 * as a list of texts and a mismatch shows in plain words. describe picks a format by event kind
 * and fills it with the fields that matter to that kind; PrintTo does the same service for
 * ChatStreamError in googletest's failure messages.
 */
#pragma once

#include "chat/UIStreamEvent.h"
#include "net/JsonWriter.h"

#include <QString>

#include <ostream>

// One line per event, so that tests compare whole sequences at a glance.
inline QString describe(const UIStreamEvent& e) {
    using K = UIStreamEvent::Kind;
    // Tool values are shown as encoded JSON, so expected strings must match JsonWriter's spelling
    // exactly.
    const auto json = [](const JSONValue& value) {
        return QString::fromUtf8(JsonWriter::encode(value.toJson()));
    };
    switch (e.kind) {
    case K::assistantMessageStarted:
        return QStringLiteral("started(%1)").arg(e.messageId);
    case K::textAppended:
        // The multi-argument arg replaces all markers in one pass, so a delta that itself contains
        // "%1" stays as it is.
        return QStringLiteral("text(%1,%2,%3)").arg(e.messageId, e.partId, e.delta);
    case K::reasoningStarted:
        return QStringLiteral("reasoningStarted(%1,%2)").arg(e.messageId, e.partId);
    case K::reasoningAppended:
        return QStringLiteral("reasoning(%1,%2,%3)").arg(e.messageId, e.partId, e.delta);
    case K::reasoningFinished:
        return QStringLiteral("reasoningFinished(%1,%2)").arg(e.messageId, e.partId);
    case K::toolPartStarted:
        return QStringLiteral("toolStarted(%1,%2,%3)").arg(e.messageId, e.callId, e.name);
    case K::toolPartInputAvailable:
        return QStringLiteral("toolInput(%1,%2,%3)").arg(e.messageId, e.callId, json(e.value));
    case K::toolPartCompleted:
        return QStringLiteral("toolCompleted(%1,%2,%3)").arg(e.messageId, e.callId, json(e.value));
    case K::toolPartFailed:
        return QStringLiteral("toolFailed(%1,%2,%3)").arg(e.messageId, e.callId, e.errorText);
    case K::toolPartRefused:
        return QStringLiteral("toolRefused(%1,%2,%3,%4)")
            .arg(e.messageId, e.callId, e.name, e.errorText);
    case K::messageFinished:
        return QStringLiteral("finished(%1)").arg(e.messageId);
    case K::streamFailed:
        // A failure without an error object prints as "failed()".
        return QStringLiteral("failed(%1)").arg(e.error ? e.error->description() : QString());
    }
    return {};
}

// googletest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// ChatStreamError.
inline void PrintTo(const ChatStreamError& error, std::ostream* out) {
    *out << error.description().toStdString();
}
