#pragma once

#include <QString>
#include <QUrl>

// The private folder where the chat keeps the images the user sends, one JPEG
// file per image key, so that they show again after a restart and can be read
// again for a retry. The image cache is the app's one.
class ChatImageFolder {
public:
    virtual ~ChatImageFolder() = default;

    // The folder's path; empty when the platform gives no data folder.
    virtual QString directory() const = 0;
    // directory + key + ".jpg". Any thread.
    virtual QUrl fileURL(const QString& key) const = 0;
};
