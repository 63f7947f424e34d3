/*
 * Moves chat messages into cache rows and back, and hands out a row's parts as JSON bytes. A row
 * holds its parts in one of two forms: encoded in partsJSON, or, for a long text, unencoded
 * together with their measured size. The functions that read the parts test unencodedParts first,
 * so their callers need not know the form.
 */
#include "cache/CachedMessage.h"

#include <algorithm>

CachedMessage CachedMessage::fromMessage(const UIMessage& message, const QString& dayKey,
                                         qint64 orderIndex, const QDateTime& fetchedAt) {
    CachedMessage row{message.id,
                      dayKey,
                      message.role == UIMessage::Role::assistant ? QStringLiteral("assistant")
                                                                 : QStringLiteral("user"),
                      {},
                      orderIndex,
                      fetchedAt};
    if (UIMessage::textSize(message.parts) < unencodedTextSize) {
        row.partsJSON = UIMessage::partsToJson(message.parts);
        return row;
    }
    // Encoded once here only to be measured (and to fail now rather than in
    // the store), then again as the store writes it.
    qsizetype jsonSize = 0;
    // The pieces are counted and not joined, so the whole JSON is never built here.
    UIMessage::writePartsJson(message.parts,
                              [&jsonSize](QByteArrayView piece) { jsonSize += piece.size(); });
    row.unencodedParts = UnencodedParts{message.parts, jsonSize};
    return row;
}

std::optional<UIMessage> CachedMessage::toMessage(const CachedMessage& row) {
    UIMessage message;
    if (row.unencodedParts) {
        message.parts = row.unencodedParts->parts;
    } else {
        try {
            message.parts = UIMessage::partsFromJson(row.partsJSON);
        } catch (const DecodingError&) {
            // Unreadable JSON gives no message instead of an exception, so one bad row need not
            // end a caller's loop.
            return std::nullopt;
        }
    }
    message.id = row.id;
    message.role =
        row.role == QLatin1String("user") ? UIMessage::Role::user : UIMessage::Role::assistant;
    return message;
}

qsizetype CachedMessage::storedPartsSize() const {
    return unencodedParts ? unencodedParts->jsonSize : partsJSON.size();
}

void CachedMessage::writeStoredParts(const std::function<void(QByteArrayView)>& write) const {
    if (unencodedParts) {
        UIMessage::writePartsJson(unencodedParts->parts, write);
        return;
    }
    // Slices of 64 KiB bound each call: 150000 bytes go out as 65536, 65536 and 18928. Empty
    // partsJSON makes no call.
    constexpr qsizetype piece = 64 * 1024;
    for (qsizetype start = 0; start < partsJSON.size(); start += piece)
        write(QByteArrayView(partsJSON).sliced(start, std::min(piece, partsJSON.size() - start)));
}

QByteArray CachedMessage::storedParts() const {
    return unencodedParts ? UIMessage::partsToJson(unencodedParts->parts) : partsJSON;
}
