/*
 * Moves a sign-in session between its struct and JSON. Reading goes through fromJson; writing has
 * two paths, a QJsonObject from toJson and finished text from encoded. Both writers use the same
 * keys and skip absent optionals, so a new member has to be added to both of them and to the
 * reader.
 */
#include "net/SessionPayload.h"

#include "net/JsonWriter.h"

SessionPayload SessionPayload::fromJson(const JsonReader& json) {
    return {json.read<QString>(QStringLiteral("token")),
            json.read<QString>(QStringLiteral("userId")),
            json.readIfPresent<QString>(QStringLiteral("email")),
            json.readIfPresent<QString>(QStringLiteral("name")),
            json.readIfPresent<bool>(QStringLiteral("isGuest"))};
}

QJsonObject SessionPayload::toJson() const {
    QJsonObject object{{QStringLiteral("token"), token}, {QStringLiteral("userId"), userId}};
    if (email)
        object.insert(QStringLiteral("email"), *email);
    if (name)
        object.insert(QStringLiteral("name"), *name);
    if (isGuest)
        object.insert(QStringLiteral("isGuest"), *isGuest);
    return object;
}

QByteArray SessionPayload::encoded() const {
    // QJsonObject sorts its keys, so the members are written one by one.
    QByteArray text = "{";
    const auto member = [&text](const char* key, const QJsonValue& value) {
        // The text starts as a lone brace of size 1, so token gets no comma and the members after
        // it do.
        if (text.size() > 1)
            text += ',';
        text += '"';
        text += key;
        text += "\":";
        text += JsonWriter::encode(value);
    };
    member("token", token);
    member("userId", userId);
    if (email)
        member("email", *email);
    if (name)
        member("name", *name);
    if (isGuest)
        member("isGuest", *isGuest);
    text += '}';
    return text;
}
