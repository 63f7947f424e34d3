#pragma once

#include "net/Endpoint.h"

#include <QJsonObject>

// Dictation's JSON routes: the clean-up of a transcript and the short-lived
// token for realtime transcription. (The uploads are multipart requests of
// their own.)

struct VoiceCleanupBody {
    QString text; // as dictated, not trimmed
    QJsonObject toJson() const { return {{QStringLiteral("text"), text}}; }
};

struct VoiceCleanupResponse {
    QString text;

    static VoiceCleanupResponse fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("text"))};
    }
    friend bool operator==(const VoiceCleanupResponse&, const VoiceCleanupResponse&) = default;
};

struct RealtimeSessionResponse {
    QString clientSecret; // a secret: handed to the realtime client, never logged or shown
    qint64 expiresAt = 0;

    static RealtimeSessionResponse fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("clientSecret")),
                json.read<qint64>(QStringLiteral("expiresAt"))};
    }
    friend bool operator==(const RealtimeSessionResponse&,
                           const RealtimeSessionResponse&) = default;
};

namespace Endpoints {

// POST /api/voice/cleanup {text}
Endpoint<VoiceCleanupResponse> voiceCleanup(const QString& transcript);

// POST /api/voice/realtime-session, no body at all.
Endpoint<RealtimeSessionResponse> realtimeSession();

} // namespace Endpoints
