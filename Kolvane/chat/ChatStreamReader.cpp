#include "chat/ChatStreamReader.h"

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
    // A message that started and never got its "finish" was cut off. An
    // answer that never started leaves nothing half-shown and ends normally.
    if (!m_currentMessageId || m_finished)
        endAnswer(events);
    else
        fail(ChatStreamError::transport(
            QStringLiteral("the answer ended before its \"finish\" frame or [DONE]")));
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
        m_currentMessageId = frame.messageId;
        m_finished = false;
        out.kind = E::assistantMessageStarted;
        out.messageId = std::move(frame.messageId);
        return true;
    case F::error:
        out.kind = E::streamFailed;
        out.error = ChatStreamError::protocolError(std::move(frame.errorText));
        return true;
    case F::textStart:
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
        out.partId = std::move(frame.id);
        out.delta = std::move(frame.delta);
        break;
    case F::reasoningStart:
        out.kind = E::reasoningStarted;
        out.partId = std::move(frame.id);
        break;
    case F::reasoningDelta:
        out.kind = E::reasoningAppended;
        out.partId = std::move(frame.id);
        out.delta = std::move(frame.delta);
        break;
    case F::reasoningEnd:
        out.kind = E::reasoningFinished;
        out.partId = std::move(frame.id);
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
    case F::finish:
        m_finished = true;
        out.kind = E::messageFinished;
        break;
    default:
        return false;
    }
    return true;
}
