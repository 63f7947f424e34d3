#include "chat/ChatEventStream.h"

#include "net/NetworkFailure.h"

#include <QNetworkReply>
#include <QTextBoundaryFinder>
#include <qcoro/qcorosignal.h>

namespace {

// An error body is read up to the line that brings it to this many
// characters (line breaks counted).
constexpr qsizetype errorBodyLimit = 513;

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Whether `next` appends text to the same part right after `last`, so that
// applying both is applying their texts joined.
bool joinsText(const UIStreamEvent& last, const UIStreamEvent& next) {
    using Kind = UIStreamEvent::Kind;
    return (next.kind == Kind::textAppended || next.kind == Kind::reasoningAppended) &&
           last.kind == next.kind && last.partId == next.partId && last.messageId == next.messageId;
}

} // namespace

ChatEventStream::ChatEventStream(QObject* parent)
    : QObject(parent) {}

ChatEventStream::~ChatEventStream() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void ChatEventStream::start(QNetworkReply* reply) {
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &ChatEventStream::onProgress);
    connect(reply, &QNetworkReply::readyRead, this, &ChatEventStream::onProgress);
    connect(reply, &QNetworkReply::finished, this, &ChatEventStream::onFinished);
}

QCoro::Task<std::optional<UIStreamEvent>> ChatEventStream::next() {
    while (m_events.empty() && m_phase != Phase::ended)
        co_await qCoro(this, &ChatEventStream::changed);
    if (!m_events.empty()) {
        UIStreamEvent event = std::move(m_events.front());
        m_events.pop_front();
        // Text joined while it waited may have room for twice its length; the
        // message goes on to hold it, so it keeps no more room than it needs.
        if (event.delta.capacity() - event.delta.size() > readPieceBytes)
            event.delta.squeeze();
        co_return event;
    }
    if (m_error)
        throw *m_error;
    co_return std::nullopt;
}

void ChatEventStream::cancel() {
    if (m_phase == Phase::ended)
        return;
    endWith(ChatStreamError::canceled());
}

void ChatEventStream::endWith(std::optional<ChatStreamError> error) {
    if (m_phase == Phase::ended)
        return;
    m_phase = Phase::ended;
    m_error = std::move(error);
    if (m_reply) {
        // Aborting emits finished at once; the stream has ended already.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    notifyConsumer();
}

void ChatEventStream::notifyConsumer() {
    // The consumer resumes from the event loop, never from inside a network
    // handler of this stream, so that it may drop the stream at any event.
    if (m_notifyPending)
        return;
    m_notifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_notifyPending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

bool ChatEventStream::takeStatus() {
    if (m_phase != Phase::awaitingStatus)
        return true;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    m_status = status.toInt();
    // A redirect may still be followed; its status is final only at the end.
    if (m_status >= 300 && m_status <= 399 && !m_reply->isFinished())
        return false;
    if (m_status >= 200 && m_status <= 299) {
        m_phase = Phase::readingEvents;
    } else if (m_status == 401) {
        // The body of a 401 is never read.
        endWith(ChatStreamError::unauthorized());
    } else {
        m_phase = Phase::readingErrorBody;
    }
    return true;
}

void ChatEventStream::onProgress() {
    if (m_phase == Phase::ended || !takeStatus())
        return;
    readAvailable();
}

void ChatEventStream::readAvailable() {
    if (!m_reply || m_reply->bytesAvailable() <= 0)
        return;
    if (m_phase == Phase::readingEvents) {
        // A piece at a time: a long answer that arrived at once never sits
        // in memory as one copy of its bytes plus all of its events.
        QList<UIStreamEvent> events;
        // Into one buffer for the whole stream: a piece read into a new one
        // each time takes fresh pages from the system and gives them back.
        if (m_readBuffer.size() < readPieceBytes)
            m_readBuffer.resize(readPieceBytes);
        while (m_reply && m_reply->bytesAvailable() > 0) {
            const qint64 read = m_reply->read(m_readBuffer.data(), readPieceBytes);
            if (read <= 0)
                break;
            m_reader.feed(QByteArrayView(m_readBuffer.constData(), read), events);
            publish(events);
            events.clear();
            if (m_reader.isDone()) {
                endWith(m_reader.failure());
                return;
            }
        }
        return;
    }
    const QByteArray bytes = m_reply->readAll();
    if (m_phase == Phase::readingErrorBody) {
        if (!m_errorLines.feed(bytes,
                               [this](QByteArrayView line) { return appendErrorLine(line); }))
            endWith(m_errorLines.overflowed() ? overlongErrorLine()
                                              : ChatStreamError::server(m_status, m_errorBody));
    }
}

ChatStreamError ChatEventStream::overlongErrorLine() const {
    return ChatStreamError::protocolError(
        QStringLiteral("a line of the error body is longer than %1 bytes")
            .arg(m_errorLines.maxLineLength()));
}

bool ChatEventStream::appendErrorLine(QByteArrayView line) {
    const QString text = QString::fromUtf8(line);
    m_errorBody += text;
    m_errorBody += u'\n';
    m_errorBodyLength += graphemeCount(text) + 1;
    return m_errorBodyLength < errorBodyLimit;
}

void ChatEventStream::publish(QList<UIStreamEvent>& events) {
    if (events.isEmpty())
        return;
    for (UIStreamEvent& event : events) {
        // Text of one part that the consumer has not taken yet joins the
        // event before it: a long answer waits as its text, not as thousands
        // of events that each hold a few words.
        if (!m_events.empty() && joinsText(m_events.back(), event)) {
            m_events.back().delta += event.delta;
            continue;
        }
        m_events.push_back(std::move(event));
    }
    notifyConsumer();
}

void ChatEventStream::onFinished() {
    if (m_phase == Phase::ended || !m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const bool hasStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (hasStatus ? isTransportFailure(error) : error != QNetworkReply::NoError) {
        // The connection broke, timed out while idle, or never came up.
        endWith(ChatStreamError::transport(m_reply->errorString()));
        return;
    }
    if (!hasStatus) {
        endWith(ChatStreamError::transport(QStringLiteral("non-HTTP response")));
        return;
    }
    if (!takeStatus() || m_phase == Phase::ended)
        return;
    readAvailable();
    if (m_phase == Phase::readingEvents) {
        QList<UIStreamEvent> events;
        m_reader.finish(events);
        publish(events);
        // A body cut off before the answer's end is a transport failure.
        endWith(m_reader.failure());
    } else if (m_phase == Phase::readingErrorBody) {
        m_errorLines.finish([this](QByteArrayView line) { return appendErrorLine(line); });
        endWith(ChatStreamError::server(
            m_status, m_errorBody.isEmpty() ? std::nullopt : std::optional<QString>(m_errorBody)));
    }
}
