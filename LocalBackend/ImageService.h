#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace localbackend {

class BackendStore;

// Images the user uploads, kept in the database and served back by key to
// their owner only.
class ImageService {
public:
    // Uploads above this size are refused with 413.
    static constexpr qsizetype maxBytes = 10 * 1024 * 1024;

    explicit ImageService(BackendStore& store);

    // Stores the image and returns its reference, "r2://" and its key.
    QString store(const QString& userId, const QByteArray& bytes, const QString& contentType);

    struct Image {
        QByteArray bytes;
        QString contentType;
    };
    // The image under `key` (with or without "r2://"), when it is the user's.
    std::optional<Image> fetch(const QString& userId, const QString& key);

private:
    BackendStore& m_store;
};

} // namespace localbackend
