#pragma once

#include "chat/ChatTurnMessage.h"
#include "chat/ReplyToData.h"
#include "chat/UIMessage.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

class ChatImageFolder;

// An attached image as saved on disk: a JPEG named by the SHA-256 of its bytes.
struct LocalImage {
    QUrl fileURL;
    QString filename; // 64 lower-case hex digits and ".jpg"

    friend bool operator==(const LocalImage&, const LocalImage&) = default;
};

// One outgoing user message as prepared when the user sends: its text, its
// images on disk, the form the turn sends (images inline as data URLs) and
// the form the chat shows (images as local files). Both forms share one
// message id; `id` is the queue row's own identity.
struct PendingMessage {
    QUuid id;
    QString text;
    QList<LocalImage> localImages;
    ChatTurnMessage wireMessage;
    UIMessage userMessage;
    QDateTime enqueuedAt;

    // Builds the record for a send of `text` (already trimmed), `images` in
    // attachment order and an optional reply. Each image is encoded for
    // upload and written to the cache's folder; an image that cannot be
    // encoded is left out. When images were attached, none of them could be
    // encoded and there is no text, the message would reach the chat empty:
    // nothing is built (the failure is logged) and the caller must not send.
    static std::optional<PendingMessage> make(const QString& text, const QList<QImage>& images,
                                              const std::optional<ReplyToData>& replyTo,
                                              const ChatImageFolder& imageCache,
                                              const QDateTime& enqueuedAt);

    friend bool operator==(const PendingMessage&, const PendingMessage&) = default;
};
