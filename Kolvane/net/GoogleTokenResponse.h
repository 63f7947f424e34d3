#pragma once

#include "net/JsonReader.h"

#include <optional>

// The answer of /api/google/token: a short-lived Google access token for
// listing the user's spreadsheets, or word that Google is not connected.
struct GoogleTokenResponse {
    std::optional<QString> accessToken; // absent: not connected

    static GoogleTokenResponse token(const QString& accessToken) { return {accessToken}; }
    static GoogleTokenResponse notConnected() { return {}; }
    bool isNotConnected() const { return !accessToken.has_value(); }

    // A non-empty accessToken wins; otherwise status "not_connected"; anything
    // else fails as corrupted data.
    static GoogleTokenResponse fromJson(const JsonReader& json);
    friend bool operator==(const GoogleTokenResponse&, const GoogleTokenResponse&) = default;
};
