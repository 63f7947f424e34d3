#include "net/VoiceCleanup.h"

#include "net/APIClient.h"
#include "net/VoiceEndpoints.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

using VoiceCleanupDetail::Relay;

// Runs on its own; reports to the relay only while someone still waits. The
// relay is the request's cancel scope: once the time limit won the race and
// the relay is gone, the request is aborted rather than left to run.
QCoro::Task<> requestCleanup(APIClient& api, QString transcript, QPointer<Relay> relay) {
    QString text = transcript;
    try {
        text = (co_await api.request(Endpoints::voiceCleanup(transcript), relay.data())).text;
    } catch (const std::exception&) {
        // No session, transport, status, decoding or cancelled: the transcript stands.
    }
    if (relay)
        relay->finish(text);
}

} // namespace

QCoro::Task<QString> voiceCleanup(QString transcript, std::chrono::milliseconds limit,
                                  APIClient& api) {
    if (transcript.trimmed().isEmpty())
        co_return transcript;
    const auto relay = std::make_unique<Relay>();
    requestCleanup(api, transcript, relay.get());
    // The request may already have ended (a failure before anything was sent).
    if (relay->outcome)
        co_return *relay->outcome;
    const std::optional<QString> text = co_await qCoro(relay.get(), &Relay::finished, limit);
    co_return text.value_or(transcript);
}
