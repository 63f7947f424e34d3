#include "net/DeleteWeightResponse.h"

#include <QSet>

std::optional<bool> DeleteWeightResponse::bulkDeletionDone(const QStringList& requestedIds) const {
    if (!deletedIds)
        return std::nullopt;
    QSet<QString> gone(deletedIds->cbegin(), deletedIds->cend());
    if (notFoundIds)
        gone.unite(QSet<QString>(notFoundIds->cbegin(), notFoundIds->cend()));
    for (const QString& id : requestedIds) {
        if (!gone.contains(id))
            return false;
    }
    return true;
}

bool DeleteWeightResponse::countsAsDeleted() const {
    return !error || *error == QLatin1String("not_found");
}

DeleteWeightResponse DeleteWeightResponse::fromJson(const JsonReader& json) {
    return {json.readIfPresent<bool>(QStringLiteral("ok")),
            json.readIfPresent<QString>(QStringLiteral("id")),
            json.readIfPresent<QString>(QStringLiteral("error")),
            json.readIfPresent<QStringList>(QStringLiteral("deletedIds")),
            json.readIfPresent<QStringList>(QStringLiteral("notFoundIds"))};
}
