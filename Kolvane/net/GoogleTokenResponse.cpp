/*
 * Picks token or not-connected through lenient reads, so a null or mistyped member counts as
 * absent and falls through to the next case.
 */
#include "net/GoogleTokenResponse.h"

GoogleTokenResponse GoogleTokenResponse::fromJson(const JsonReader& json) {
    const auto accessToken = json.tryRead<QString>(QStringLiteral("accessToken"));
    if (accessToken && !accessToken->isEmpty())
        return token(*accessToken);
    if (json.tryRead<QString>(QStringLiteral("status")) == QLatin1String("not_connected"))
        return notConnected();
    json.failCorrupted(QStringLiteral("Expected accessToken or status:not_connected"));
}
