#include "chat/MessageImages.h"

#include "chat/ChatDecodedImages.h"
#include "chat/ChatImageFolder.h"
#include "net/APIClient.h"
#include "platform/ErrorDescription.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

MessageImages::MessageImages(APIClient* api, const ChatImageFolder* folder,
                             ChatDecodedImages* decoded, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_folder(folder)
    , m_decoded(decoded) {}

std::optional<QImage> MessageImages::localImage(const QString& reference, const QString& folder) {
    if (reference.startsWith(u"data:")) {
        const qsizetype comma = reference.indexOf(u',');
        // Only base64 payloads are decoded: "data:image/png;base64,..." passes, while a URI
        // without that marker right before the comma has no image.
        if (comma < 0 || !reference.left(comma).endsWith(u";base64"))
            return std::nullopt;
        const QImage image =
            QImage::fromData(QByteArray::fromBase64(reference.mid(comma + 1).toLatin1()));
        return image.isNull() ? std::nullopt : std::optional<QImage>(image);
    }
    if (reference.startsWith(u"file://")) {
        if (folder.isEmpty())
            return std::nullopt;
        // Canonical paths have symbolic links and ".." resolved, so the check below compares real
        // locations. They are empty for a path that does not exist.
        const QString root = QFileInfo(folder).canonicalFilePath();
        const QString path = QFileInfo(QUrl(reference).toLocalFile()).canonicalFilePath();
        // The added slash matters: with root "/a/img", the file "/a/img2/x.jpg" must not match.
        if (root.isEmpty() || path.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
            return std::nullopt;
        const QImage image(path);
        return image.isNull() ? std::nullopt : std::optional<QImage>(image);
    }
    return std::nullopt;
}

std::optional<QImage> MessageImages::image(const QString& reference) {
    if (m_decoded) {
        // Remote images are in memory once loaded; "data:" and "file://" are
        // decoded here the first time (files only inside the image folder).
        const QImage image = m_decoded->image(reference);
        if (!image.isNull())
            return image;
        if (reference.startsWith(u"r2://"))
            fetch(reference);
        return std::nullopt;
    }
    if (const auto it = m_cache.constFind(reference); it != m_cache.constEnd())
        return *it;
    if (reference.startsWith(u"r2://")) {
        fetch(reference);
        return std::nullopt;
    }
    auto image = localImage(reference, m_folder ? m_folder->directory() : QString());
    // Only successes are kept, so a local file that could not be read is tried again at the next
    // call.
    if (image)
        m_cache.insert(reference, *image);
    return image;
}

void MessageImages::fetch(const QString& reference) {
    if ((!m_api && !m_decoded) || m_fetching.contains(reference) || m_failed.contains(reference))
        return;
    m_fetching.insert(reference);
    runFetch(reference);
}

// Takes the string by value because the coroutine can outlast the caller's reference across its
// suspension.
OwnedTask MessageImages::runFetch(QString reference) {
    QImage image;
    try {
        if (m_decoded) {
            auto task = m_decoded->loadRemoteImage(reference);
            image = co_await std::move(task);
        } else {
            auto task = m_api->fetchImage(reference);
            const QByteArray data = co_await std::move(task);
            // Bytes that are not a readable image give a null image, which is handled below like a
            // failed download.
            image = QImage::fromData(data);
        }
    } catch (const std::exception& error) {
        qWarning("A message image could not be fetched: %s", qPrintable(describe(error)));
    }
    m_fetching.remove(reference);
    if (image.isNull()) {
        // Every draw asks for the image: without this, a failed download
        // would be asked for again on each paint.
        m_failed.insert(reference);
        co_return;
    }
    if (!m_decoded)
        m_cache.insert(reference, image);
    emit loaded(reference);
}
