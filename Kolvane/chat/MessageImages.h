#pragma once

#include "platform/OwnedTask.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class APIClient;
class ChatImageFolder;
class ChatDecodedImages;

// The images of chat messages by reference. A "data:" URI is decoded; a
// "file://" URL is read only when it names a file inside the chat's own image
// folder (message parts come from the server and the model, so a part must
// not make the app read any file it names); an "r2://" key is fetched through
// the backend client; anything else has no image and shows the placeholder.
// With the app's decoded-image cache, images come from it (bounded, shared
// with the viewer); without it, from a cache of this object's own. A remote
// image that fails to load is not asked for again while this object lives.
class MessageImages : public QObject {
    Q_OBJECT

public:
    MessageImages(APIClient* api, const ChatImageFolder* folder,
                  ChatDecodedImages* decoded = nullptr, QObject* parent = nullptr);

    // The image when it is at hand; starts the fetch of an "r2://" key.
    std::optional<QImage> image(const QString& reference);
    // Without the network: "data:" and "file://" only.
    static std::optional<QImage> localImage(const QString& reference, const QString& folder);

signals:
    void loaded(const QString& reference);

private:
    void fetch(const QString& reference);
    OwnedTask runFetch(QString reference);

    APIClient* m_api;
    const ChatImageFolder* m_folder;
    ChatDecodedImages* m_decoded;
    QHash<QString, QImage> m_cache;
    QSet<QString> m_fetching;
    QSet<QString> m_failed;
};
