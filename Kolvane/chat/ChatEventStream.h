#pragma once

#include "chat/ChatStreamError.h"
#include "chat/ChatStreamReader.h"
#include "chat/SSEDecoder.h"
#include "chat/SSELineSplitter.h"
#include "chat/UIStreamEvent.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <deque>
#include <optional>

class QNetworkReply;

// The events of one chat turn as they arrive, in an unbounded buffer: the
// network side never waits for the consumer. Text that waits for the
// consumer is kept joined, one event per part. Made by ChatStreamClient, which
// starts the request at once; the consumer takes events with next() until the
// stream ends, normally or with a ChatStreamError. Lives on the GUI thread.
class ChatEventStream : public QObject {
    Q_OBJECT

public:
    // The answer is read from the network in pieces of at most this size.
    static constexpr qint64 readPieceBytes = 64 * 1024;

    // Aborts the request when it still runs.
    ~ChatEventStream() override;

    // The next event; nothing once the stream has ended normally. When it
    // ended with an error, the events before it come first and then the error
    // is thrown, on this call and every later one.
    QCoro::Task<std::optional<UIStreamEvent>> next();

    // Stops the turn: aborts the request, and the stream ends with `canceled`
    // after the events already received. Does nothing once the stream has ended.
    void cancel();

    // The answer has ended (events may still wait in the buffer).
    bool hasEnded() const { return m_phase == Phase::ended; }

signals:
    // An event arrived or the stream ended.
    void changed();

private:
    friend class ChatStreamClient;

    enum class Phase {
        awaitingStatus,
        readingEvents,
        readingErrorBody,
        ended
    };

    explicit ChatEventStream(QObject* parent = nullptr);
    void start(QNetworkReply* reply);
    void endWith(std::optional<ChatStreamError> error);

    void onProgress();
    void onFinished();
    // Reads the status once it is final; false while it is not known yet.
    bool takeStatus();
    void readAvailable();
    bool appendErrorLine(QByteArrayView line);
    ChatStreamError overlongErrorLine() const;
    void publish(QList<UIStreamEvent>& events);
    void notifyConsumer();

    // What a read takes from the network, kept from one read to the next.
    QByteArray m_readBuffer;
    SSEDecoder m_decoder;
    ChatStreamReader m_reader{m_decoder};
    QPointer<QNetworkReply> m_reply;
    Phase m_phase = Phase::awaitingStatus;
    bool m_notifyPending = false;
    int m_status = 0;

    SSELineSplitter m_errorLines;
    QString m_errorBody;
    qsizetype m_errorBodyLength = 0;

    std::deque<UIStreamEvent> m_events;
    std::optional<ChatStreamError> m_error;
};
