#pragma once

#include "chat/SSEFrame.h"

#include <QByteArrayView>
#include <QString>

// Turns the payload of one data line of the chat stream into a frame, the
// end marker or a rejection. Keeps no state between calls; every failure is
// logged and ends in `malformed`, never in an exception.
class SSEDecoder {
public:
    struct LineResult {
        enum class Kind {
            frame,
            done,
            malformed
        };
        Kind kind = Kind::malformed;
        SSEFrame frame; // set for `frame`

        static LineResult ofFrame(SSEFrame frame) { return {Kind::frame, std::move(frame)}; }
        static LineResult done() { return {Kind::done, {}}; }
        static LineResult malformed() { return {Kind::malformed, {}}; }
    };

    // The payload is the text after "data:" and its one optional space.
    LineResult decode(const QString& payload) const;
    // The same for the payload's raw bytes as they came off the wire; invalid
    // UTF-8 sequences read as U+FFFD, as a text line reader would have them.
    LineResult decodeUtf8(QByteArrayView payload) const;

private:
    LineResult decodeJson(const QByteArray& utf8) const;
};
