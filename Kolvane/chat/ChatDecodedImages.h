#pragma once

#include <QImage>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The app's decoded chat images, kept in memory and shared by the message
// list and the image viewer. The chat's screens see only this; the cache
// below the screens implements it.
class ChatDecodedImages {
public:
    virtual ~ChatDecodedImages() = default;

    // From memory, else decoded from a "data:" or "file://" reference; an
    // "r2://" reference gives an image only once a load has kept it.
    virtual QImage image(const QString& reference) = 0;
    // The full image and its thumbnail when memory holds them.
    virtual std::optional<QImage> keptImage(const QString& reference) = 0;
    virtual std::optional<QImage> keptThumbnail(const QString& reference) = 0;
    // Any reference, loaded (and for a remote one downloaded) and kept.
    virtual QCoro::Task<QImage> loadRemoteImage(QString reference) = 0;
};
