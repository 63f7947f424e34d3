/*
 * Describes the two JSON voice requests as typed endpoints; sending them is left to the caller.
 */
#include "net/VoiceEndpoints.h"

#include "net/RouteBuilding.h"

Endpoint<VoiceCleanupResponse> Endpoints::voiceCleanup(const QString& transcript) {
    return RouteBuilding::post<VoiceCleanupResponse>(QStringLiteral("/api/voice/cleanup"),
                                                     VoiceCleanupBody{transcript}.toJson());
}

// Built with make because it takes nullopt for the missing body.
Endpoint<RealtimeSessionResponse> Endpoints::realtimeSession() {
    return RouteBuilding::make<RealtimeSessionResponse>(
        HTTPMethod::POST, QStringLiteral("/api/voice/realtime-session"), std::nullopt,
        RouteAccess::signedIn);
}
