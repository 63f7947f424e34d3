#pragma once

#include "chat/UIMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The cached copy of one chat message, one row per message id.
struct CachedMessage {
    // A long message's parts on their way to the store, not yet encoded: the
    // store writes them into the row a piece at a time as they encode, so
    // that the row's bytes are never held whole beside the message.
    struct UnencodedParts {
        QList<UIMessage::Part> parts;
        qsizetype jsonSize = 0; // the size of the JSON array they encode to
        friend bool operator==(const UnencodedParts&, const UnencodedParts&) = default;
    };

    // The text of a message's parts from which its row keeps them unencoded.
    static constexpr qsizetype unencodedTextSize = 64 * 1024;

    QString id;              // the message id; unique
    QString threadLocalDate; // the day key of the message's day
    QString role;            // "user" or "assistant"
    QByteArray partsJSON;    // the ordered parts as one JSON array; empty with unencodedParts
    qint64 orderIndex = 0;   // position within its day, from 0
    QDateTime fetchedAt;     // when the row was written
    // Only rows made from a long message have them; rows read from the store
    // always carry partsJSON.
    std::optional<UnencodedParts> unencodedParts = std::nullopt;

    // The row of `message` at `orderIndex` of its day, written at
    // `fetchedAt`. Throws EncodingError when the parts cannot be written as
    // JSON; no row is made then.
    static CachedMessage fromMessage(const UIMessage& message, const QString& dayKey,
                                     qint64 orderIndex, const QDateTime& fetchedAt);
    // The message of a row; none when its parts do not read. Any role other
    // than "user" reads as the assistant's.
    static std::optional<UIMessage> toMessage(const CachedMessage& row);

    // The size of the row's parts as stored, and those bytes handed to
    // `write` a bounded piece at a time, whichever form the row holds them in.
    qsizetype storedPartsSize() const;
    void writeStoredParts(const std::function<void(QByteArrayView)>& write) const;
    // The row's parts as stored, whole.
    QByteArray storedParts() const;

    friend bool operator==(const CachedMessage&, const CachedMessage&) = default;
};
