#include "chat/ChatStreamReader.h"

#include <algorithm>

std::optional<QByteArrayView> ChatStreamReader::dataPayload(QByteArrayView line) {
    if (!line.startsWith("data:"))
        return std::nullopt;
    QByteArrayView payload = line.sliced(5);
    if (payload.startsWith(' '))
        payload = payload.sliced(1);
    return payload;
}

bool ChatStreamReader::feed(QByteArrayView chunk, QList<UIStreamEvent>& events) {
    if (m_done)
        return false;
    m_lines.feed(chunk, [&](QByteArrayView line) { return handleLine(line, events); });
    if (!m_done && m_lines.overflowed())
        fail(ChatStreamError::protocolError(
            QStringLiteral("a line of the answer is longer than %1 bytes")
                .arg(m_lines.maxLineLength())));
    return !m_done;
}

void ChatStreamReader::finish(QList<UIStreamEvent>& events) {
    if (m_done)
        return;
    m_lines.finish([&](QByteArrayView line) { return handleLine(line, events); });
    if (m_done)
        return;
    // A body that ends before its answer began (empty, a few bytes, a page
    // of some proxy) answered nothing: the turn failed on the way. An error
    // frame was an answer of its own and has been reported.
    if (!m_currentMessageId && !m_sawError) {
        fail(ChatStreamError::transport(QStringLiteral("the answer ended before it started")));
        return;
    }
    // A message that started and never got its "finish" was cut off.
    if (!m_currentMessageId || m_finished)
        endAnswer(events);
    else
        fail(ChatStreamError::transport(
            QStringLiteral("the answer ended before its \"finish\" frame or [DONE]")));
}

QString ChatStreamReader::PartIds::begin(const QString& id) {
    // The first part with an id keeps it; a later part that reuses the id (a
    // new step numbering its parts from 0 again) gets an id of its own, so
    // its text never joins the earlier part's.
    QString partId = id;
    if (used.contains(partId)) {
        // Numbered on from the last copy of this id, so that a stream that
        // repeats one id many times costs no more than one that does not.
        int& n = nextCopy[id];
        n = std::max(n, 2);
        do
            partId = id + QStringLiteral("~%1").arg(n++);
        while (used.contains(partId));
    }
    used.insert(partId);
    current.insert(id, partId);
    return partId;
}

QString ChatStreamReader::PartIds::of(const QString& id) {
    // A delta without its start frame opens the part as the start would.
    const auto found = current.constFind(id);
    return found != current.cend() ? *found : begin(id);
}

void ChatStreamReader::PartIds::clear() {
    used.clear();
    nextCopy.clear();
    current.clear();
}

void ChatStreamReader::fail(ChatStreamError error) {
    m_done = true;
    m_failure = std::move(error);
}

bool ChatStreamReader::handleLine(QByteArrayView line, QList<UIStreamEvent>& events) {
    // Empty lines, comments (":") and the other event-stream fields are not
    // data lines; data lines always stand alone, they are never joined.
    const auto payload = dataPayload(line);
    if (!payload)
        return true;
    SSEDecoder::LineResult result = m_decoder.decodeUtf8(*payload);
    switch (result.kind) {
    case SSEDecoder::LineResult::Kind::malformed:
        return true;
    case SSEDecoder::LineResult::Kind::done:
        endAnswer(events);
        return false;
    case SSEDecoder::LineResult::Kind::frame:
        // Mapped in place at the end of the list; dropped again when the
        // frame gives no event.
        if (!event(std::move(result.frame), events.emplace_back()))
            events.removeLast();
        return true;
    }
    return true;
}

void ChatStreamReader::endAnswer(QList<UIStreamEvent>& events) {
    m_done = true;
    if (m_currentMessageId) {
        UIStreamEvent finished;
        finished.kind = UIStreamEvent::Kind::messageFinished;
        finished.messageId = *m_currentMessageId;
        events.append(std::move(finished));
    }
}

bool ChatStreamReader::event(SSEFrame&& frame, UIStreamEvent& out) {
    using F = SSEFrame::Kind;
    using E = UIStreamEvent::Kind;
    switch (frame.kind) {
    case F::start:
        if (m_currentMessageId != frame.messageId) {
            m_textParts.clear();
            m_reasoningParts.clear();
        }
        m_currentMessageId = frame.messageId;
        m_finished = false;
        out.kind = E::assistantMessageStarted;
        out.messageId = std::move(frame.messageId);
        return true;
    case F::error:
        m_sawError = true;
        out.kind = E::streamFailed;
        out.error = ChatStreamError::protocolError(std::move(frame.errorText));
        return true;
    case F::textStart:
        if (m_currentMessageId)
            m_textParts.begin(frame.id);
        return false;
    case F::textEnd:
    case F::toolInputDelta:
    case F::startStep:
    case F::finishStep:
    case F::unknown:
        return false;
    default:
        break;
    }
    // Everything else belongs to a started message; before the first "start"
    // it is dropped.
    if (!m_currentMessageId)
        return false;
    out.messageId = *m_currentMessageId;
    switch (frame.kind) {
    case F::textDelta:
        out.kind = E::textAppended;
        out.partId = m_textParts.of(frame.id);
        out.delta = std::move(frame.delta);
        break;
    case F::reasoningStart:
        out.kind = E::reasoningStarted;
        out.partId = m_reasoningParts.begin(frame.id);
        break;
    case F::reasoningDelta:
        out.kind = E::reasoningAppended;
        out.partId = m_reasoningParts.of(frame.id);
        out.delta = std::move(frame.delta);
        break;
    case F::reasoningEnd:
        out.kind = E::reasoningFinished;
        out.partId = m_reasoningParts.of(frame.id);
        break;
    case F::toolInputStart:
        out.kind = E::toolPartStarted;
        out.callId = std::move(frame.callId);
        out.name = std::move(frame.name);
        break;
    case F::toolInputAvailable:
        out.kind = E::toolPartInputAvailable;
        out.callId = std::move(frame.callId);
        // The name lets a call that arrives whole, without a start frame,
        // still get its part.
        out.name = std::move(frame.name);
        out.value = std::move(frame.input);
        break;
    case F::toolOutputAvailable:
        out.kind = E::toolPartCompleted;
        out.callId = std::move(frame.callId);
        out.value = std::move(frame.output);
        break;
    case F::toolOutputError:
        out.kind = E::toolPartFailed;
        out.callId = std::move(frame.callId);
        out.errorText = std::move(frame.errorText);
        break;
    case F::toolInputError:
        // A call whose input was refused never runs: its card fails now,
        // with the writer's reason, rather than waiting for an output. The
        // name lets a refusal that comes without a start frame still get
        // its card.
        out.kind = E::toolPartRefused;
        out.callId = std::move(frame.callId);
        out.name = std::move(frame.name);
        out.errorText = std::move(frame.errorText);
        break;
    case F::finish:
        m_finished = true;
        out.kind = E::messageFinished;
        break;
    default:
        return false;
    }
    return true;
}
