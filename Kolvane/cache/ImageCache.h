#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

// Chat images on disk: one JPEG file per key in the app's private "images"
// folder, and the one routine that turns a picked or pasted image into the
// JPEG bytes the app uploads.
class ImageCache {
public:
    // The shared cache over "images" in the app's private data folder.
    static ImageCache& shared();
    // Tests point a cache at a folder of their own. The folder is created
    // (owner-only) when missing.
    explicit ImageCache(QString directory);

    const QString& directory() const { return m_directory; }
    // The file of a key: the folder, the key and ".jpg".
    QUrl fileURL(const QString& key) const;

    // JPEG at quality 0.7 of an image whose longest side is at most 1024
    // pixels and whose JPEG is under 200 KiB; anything else is redrawn, opaque,
    // with its longest side capped at 1024 and encoded again. Nothing when
    // encoding fails (a null image, say).
    static std::optional<QByteArray> uploadJPEGData(const QImage& image);

private:
    QString m_directory;
};
