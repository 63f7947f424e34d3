#pragma once

#include "net/JsonReader.h"

#include <QDateTime>

// The answer of the guest-session route: a demo session and its bearer token.
struct GuestSessionResponse {
    QString sessionId;
    QString bearerToken;
    QDateTime expiresAt; // UTC

    // expiresAt is an internet date-time with or without fractional seconds;
    // any other text fails with "expected ISO 8601 date, got <text>".
    static GuestSessionResponse fromJson(const JsonReader& json);
    friend bool operator==(const GuestSessionResponse&, const GuestSessionResponse&) = default;
};
