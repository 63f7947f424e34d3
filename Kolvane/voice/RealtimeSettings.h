#pragma once

#include <QString>
#include <QUrl>

// Where the realtime transcription service lives and how it takes a client
// secret. Both are settings: the app's build gives defaults, and the app's
// "--realtime-origin" option replaces the origin.
struct RealtimeSettings {
    QUrl origin;
    // Goes in front of the client secret in the second subprotocol; the
    // service prescribes it (24 characters).
    QString keyPrefix;

    // "/v1/realtime?intent=transcription" on the origin's host. Always "wss",
    // except on a loopback host, where a "ws" or "http" origin stays plain.
    QUrl endpoint() const;
};
