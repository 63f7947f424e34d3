/*
 * Builds the service's WebSocket address from the configured origin, keeping its host and port and
 * replacing scheme, path and query.
 */
#include "voice/RealtimeSettings.h"

#include <QHostAddress>

QUrl RealtimeSettings::endpoint() const {
    QUrl url;
    const QString host = origin.host();
    const QHostAddress address(host);
    const bool loopback =
        host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
    const QString scheme = origin.scheme().toLower();
    const bool plain = scheme == QLatin1String("ws") || scheme == QLatin1String("http");
    // The secret travels in the handshake: never in the clear over a network.
    url.setScheme(loopback && plain ? QStringLiteral("ws") : QStringLiteral("wss"));
    url.setHost(host);
    // QUrl gives -1 when the origin names no port; the scheme's default then applies.
    if (origin.port() > 0)
        url.setPort(origin.port());
    url.setPath(QStringLiteral("/v1/realtime"));
    url.setQuery(QStringLiteral("intent=transcription"));
    return url;
}
