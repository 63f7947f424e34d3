#pragma once

#include "chat/SSEDecoder.h"
#include "chat/SSELineSplitter.h"
#include "chat/UIStreamEvent.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// Reads the body of one chat turn's answer: splits it into lines, takes the
// payload of every "data:" line, decodes it and maps the frame to an event
// with the turn's current message id. One reader per turn.
class ChatStreamReader {
public:
    explicit ChatStreamReader(const SSEDecoder& decoder)
        : m_decoder(decoder) {}

    // Appends the events that the chunk completes to `events`. Returns false
    // once the answer has ended with "[DONE]"; the closing event is then in
    // `events` and later bytes are ignored.
    bool feed(QByteArrayView chunk, QList<UIStreamEvent>& events);
    // The end of the body: the last unterminated line, then the closing
    // event when a message had started. Does nothing after "[DONE]".
    void finish(QList<UIStreamEvent>& events);

    bool isDone() const { return m_done; }
    const std::optional<QString>& currentMessageId() const { return m_currentMessageId; }

    // The payload of a data line ("data:" and at most one space removed), or
    // nothing for any other line.
    static std::optional<QByteArrayView> dataPayload(QByteArrayView line);

private:
    // False when the line ended the answer.
    bool handleLine(QByteArrayView line, QList<UIStreamEvent>& events);
    void endAnswer(QList<UIStreamEvent>& events);
    std::optional<UIStreamEvent> event(SSEFrame&& frame);

    const SSEDecoder& m_decoder;
    SSELineSplitter m_lines;
    std::optional<QString> m_currentMessageId;
    bool m_done = false;
};
