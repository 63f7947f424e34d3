#pragma once

#include <QByteArray>
#include <QImage>

// Encodes a session-replay snapshot (a picture of a window) as WebP, the
// compact format the analytics client sends snapshots in. Replay is off in
// this app's configuration, so nothing calls this while the app runs; the
// encoder is kept ready with the client.
class ReplaySnapshotEncoder {
public:
    ReplaySnapshotEncoder() = delete;

    // Lossy WebP at `quality` (0 to 100), or lossless when `quality` is
    // negative. Empty when the image is null or cannot be encoded.
    static QByteArray encode(const QImage& image, int quality = 75);
    // The picture back from WebP bytes; null when they are not WebP.
    static QImage decode(const QByteArray& webp);
};
