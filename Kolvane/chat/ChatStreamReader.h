#pragma once

#include "chat/ChatStreamError.h"
#include "chat/SSEDecoder.h"
#include "chat/SSELineSplitter.h"
#include "chat/UIStreamEvent.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Reads the body of one chat turn's answer: splits it into lines, takes the
// payload of every "data:" line, decodes it and maps the frame to an event
// with the turn's current message id. One reader per turn.
class ChatStreamReader {
public:
    explicit ChatStreamReader(const SSEDecoder& decoder,
                              qsizetype maxLineLength = SSELineSplitter::defaultMaxLineLength)
        : m_decoder(decoder)
        , m_lines(maxLineLength) {}

    // Appends the events that the chunk completes to `events`. Returns false
    // once the answer has ended: with "[DONE]" (the closing event is then in
    // `events`), or with a failure (a line longer than the splitter allows);
    // later bytes are ignored.
    bool feed(QByteArrayView chunk, QList<UIStreamEvent>& events);
    // The end of the body: the last unterminated line, then the closing
    // event when a message had started. A message whose body stops before
    // its "finish" frame or "[DONE]" was cut off (a backend or proxy that
    // closed early), and a body that ends before any message or error frame
    // answered nothing: either gets no closing event and the answer ends with
    // a transport failure instead. Does nothing once the answer has ended.
    void finish(QList<UIStreamEvent>& events);

    // The answer has ended, normally or with failure().
    bool isDone() const { return m_done; }
    // Why the answer failed, once it has: a cut-off body (transport) or an
    // overlong line (protocolError). Nothing while it runs or after a normal end.
    const std::optional<ChatStreamError>& failure() const { return m_failure; }
    // The message the events read so far belong to, once one has started.
    const std::optional<QString>& currentMessageId() const { return m_currentMessageId; }

    // The payload of a data line ("data:" and at most one space removed), or
    // nothing for any other line.
    static std::optional<QByteArrayView> dataPayload(QByteArrayView line);

private:
    // False when the line ended the answer.
    bool handleLine(QByteArrayView line, QList<UIStreamEvent>& events);
    void endAnswer(QList<UIStreamEvent>& events);
    // Maps the frame onto `out`; false when it gives no event.
    bool event(SSEFrame&& frame, UIStreamEvent& out);
    // The text or the reasoning parts of the current message: the part ids
    // they have, and the part each of the stream's ids writes to now.
    struct PartIds {
        QSet<QString> used;
        QHash<QString, QString> current;
        QHash<QString, int> nextCopy; // the number the next copy of an id tries first
        // The id of a new part that the stream starts with `id`, unique
        // among the message's parts of its kind.
        QString begin(const QString& id);
        // The part the stream's `id` writes to.
        QString of(const QString& id);
        void clear();
    };

    const SSEDecoder& m_decoder;
    SSELineSplitter m_lines;
    void fail(ChatStreamError error);

    std::optional<QString> m_currentMessageId;
    // The current message had its "finish" frame.
    bool m_finished = false;
    // An error frame came: the body answered, if only with a failure.
    bool m_sawError = false;
    PartIds m_textParts;
    PartIds m_reasoningParts;
    bool m_done = false;
    std::optional<ChatStreamError> m_failure;
};
