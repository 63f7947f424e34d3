/*
 * Converts card-action records to and from their stored JSON, and makes and recognises the keys
 * under which failed sends share the same map. One switch holds the status texts and parsing
 * searches it, so both directions use the same spelling. Times are shifted between Unix
 * milliseconds and fractional seconds since 2001.
 */
#include "chat/tools/CardActionRecord.h"

#include <QJsonArray>

#include <cmath>

namespace {
// 1 January 2001 00:00 UTC in milliseconds since the Unix epoch: stored
// times count seconds from this date.
constexpr qint64 kReferenceDateMSecs = 978307200000;
} // namespace

QString toString(CardActionRecord::Status status) {
    switch (status) {
    case CardActionRecord::Status::pending:
        return QStringLiteral("pending");
    case CardActionRecord::Status::done:
        return QStringLiteral("done");
    case CardActionRecord::Status::failed:
        return QStringLiteral("failed");
    }
    return {};
}

// The match is exact, so "Done" gives nothing. A new status must join this list as well as the
// switch in toString, or its stored text would not read back.
std::optional<CardActionRecord::Status> cardActionRecordStatusFromString(const QString& text) {
    for (auto status : {CardActionRecord::Status::pending, CardActionRecord::Status::done,
                        CardActionRecord::Status::failed}) {
        if (toString(status) == text)
            return status;
    }
    return std::nullopt;
}

CardActionRecord CardActionRecord::fromJson(const JsonReader& json) {
    CardActionRecord record;
    record.type = json.read<QString>(QStringLiteral("type"));
    const JsonReader status = json.member(QStringLiteral("status"));
    const auto parsed = cardActionRecordStatusFromString(status.toString());
    // This call must not return, because `parsed` is dereferenced next without another test.
    if (!parsed)
        status.failCorrupted(QStringLiteral("Cannot initialize Status from invalid String value %1")
                                 .arg(status.toString()));
    record.status = *parsed;
    const double seconds = json.read<double>(QStringLiteral("at"));
    // Rounding restores the millisecond that toJson divided by 1000 even when the product lands
    // just below a whole number. For example, 86400.25 becomes 86400250 ms past the reference
    // date, which is 2 January 2001 00:00:00.250 UTC.
    record.at = QDateTime::fromMSecsSinceEpoch(
        kReferenceDateMSecs + qint64(std::llround(seconds * 1000.0)), Qt::UTC);
    record.resultId = json.readIfPresent<QString>(QStringLiteral("resultId"));
    record.entryIds = json.readIfPresent<QStringList>(QStringLiteral("entryIds"));
    record.error = json.readIfPresent<QString>(QStringLiteral("error"));
    return record;
}

QJsonObject CardActionRecord::toJson() const {
    // A default-constructed record has a null time and is refused here until `at` is set.
    if (!at.isValid())
        throw EncodingError(QStringLiteral("Invalid date for the card action's time."));
    QJsonObject json{
        {QStringLiteral("type"), type},
        {QStringLiteral("status"), toString(status)},
        {QStringLiteral("at"), double(at.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0},
    };
    if (resultId)
        json.insert(QStringLiteral("resultId"), *resultId);
    // Presence decides, not content: an empty list is still written, as an empty array.
    if (entryIds)
        json.insert(QStringLiteral("entryIds"), QJsonArray::fromStringList(*entryIds));
    if (error)
        json.insert(QStringLiteral("error"), *error);
    return json;
}

QString failedSendKey(const QString& messageId) {
    return QStringLiteral("failedSend.") + messageId;
}

// The prefix is spelled out here and in failedSendKey, so both must change together.
bool isFailedSendKey(const QString& key) {
    return key.startsWith(QStringLiteral("failedSend."));
}
