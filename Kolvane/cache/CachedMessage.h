#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The cached copy of one chat message, one row per message id.
struct CachedMessage {
    QString id;              // the message id; unique
    QString threadLocalDate; // the day key of the message's day
    QString role;            // "user" or "assistant"
    QByteArray partsJSON;    // the ordered parts as one JSON array
    qint64 orderIndex = 0;   // position within its day, from 0
    QDateTime fetchedAt;     // when the row was written

    friend bool operator==(const CachedMessage&, const CachedMessage&) = default;
};
