/*
 * Reads a demo session's three required members, rewording the error for a malformed date.
 */
#include "net/GuestSessionResponse.h"

GuestSessionResponse GuestSessionResponse::fromJson(const JsonReader& json) {
    GuestSessionResponse response;
    response.sessionId = json.read<QString>(QStringLiteral("sessionId"));
    response.bearerToken = json.read<QString>(QStringLiteral("bearerToken"));
    const JsonReader expiresAt = json.member(QStringLiteral("expiresAt"));
    // A null or non-text expiresAt fails here, so the catch below meets only text that is no date.
    const QString text = json.read<QString>(QStringLiteral("expiresAt"));
    try {
        response.expiresAt = expiresAt.toDateTime();
    } catch (const DecodingError&) {
        expiresAt.failCorrupted(QStringLiteral("expected ISO 8601 date, got ") + text);
    }
    return response;
}
