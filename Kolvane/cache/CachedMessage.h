#pragma once

#include "chat/UIMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The cached copy of one chat message, one row per message id.
struct CachedMessage {
    QString id;              // the message id; unique
    QString threadLocalDate; // the day key of the message's day
    QString role;            // "user" or "assistant"
    QByteArray partsJSON;    // the ordered parts as one JSON array
    qint64 orderIndex = 0;   // position within its day, from 0
    QDateTime fetchedAt;     // when the row was written

    // The row of `message` at `orderIndex` of its day, written at
    // `fetchedAt`. Throws EncodingError when the parts cannot be written as
    // JSON; no row is made then.
    static CachedMessage fromMessage(const UIMessage& message, const QString& dayKey,
                                     qint64 orderIndex, const QDateTime& fetchedAt);
    // The message of a row; none when its parts do not read. Any role other
    // than "user" reads as the assistant's.
    static std::optional<UIMessage> toMessage(const CachedMessage& row);

    friend bool operator==(const CachedMessage&, const CachedMessage&) = default;
};
