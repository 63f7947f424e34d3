#include "net/VoiceCleanup.h"

#include "net/APIClient.h"
#include "net/VoiceEndpoints.h"

#include <qcoro/qcorosignal.h>

#include <memory>

namespace VoiceCleanupDetail {

OwnedTask Relay::request(APIClient& api, QString transcript) {
    QString text = transcript;
    try {
        text = (co_await api.request(Endpoints::voiceCleanup(transcript), this)).text;
    } catch (const std::exception&) {
        // No session, transport, status, decoding: the transcript stands.
    }
    finish(text);
}

} // namespace VoiceCleanupDetail

QCoro::Task<QString> voiceCleanup(QString transcript, std::chrono::milliseconds limit,
                                  APIClient& api) {
    if (transcript.trimmed().isEmpty())
        co_return transcript;
    const auto relay = std::make_unique<VoiceCleanupDetail::Relay>();
    relay->request(api, transcript);
    // The request may already have ended (a failure before anything was sent).
    if (relay->outcome)
        co_return *relay->outcome;
    const std::optional<QString> text =
        co_await qCoro(relay.get(), &VoiceCleanupDetail::Relay::finished, limit);
    co_return text.value_or(transcript);
}
