/*
 * Converts a paired scale between its JSON record and the struct, strict about the two identifying
 * fields and lenient about the rest, with the same keys in both directions so that a written
 * record can be read back.
 */
#include "net/UserScale.h"

#include "net/JsonFields.h"

UserScale UserScale::fromJson(const JsonReader& json) {
    UserScale scale;
    scale.id = json.read<QString>(QStringLiteral("id"));
    scale.driverId = json.read<QString>(QStringLiteral("driverId"));
    scale.brand = json.tryRead<QString>(QStringLiteral("brand"));
    scale.model = json.tryRead<QString>(QStringLiteral("model"));
    // A missing or mistyped label becomes an empty string, which toJson then writes out, whereas
    // an absent brand stays out of the object.
    scale.label = json.tryRead<QString>(QStringLiteral("label")).value_or(QString());
    scale.capabilities =
        json.tryRead<QStringList>(QStringLiteral("capabilities")).value_or(QStringList{});
    scale.createdAt = json.tryRead<QString>(QStringLiteral("createdAt"));
    return scale;
}

QJsonObject UserScale::toJson() const {
    QJsonObject object;
    JsonFields::put(object, QStringLiteral("id"), id);
    JsonFields::put(object, QStringLiteral("driverId"), driverId);
    JsonFields::putIfPresent(object, QStringLiteral("brand"), brand);
    JsonFields::putIfPresent(object, QStringLiteral("model"), model);
    JsonFields::put(object, QStringLiteral("label"), label);
    JsonFields::put(object, QStringLiteral("capabilities"), capabilities);
    JsonFields::putIfPresent(object, QStringLiteral("createdAt"), createdAt);
    return object;
}
