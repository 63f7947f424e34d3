#pragma once

#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The stored sign-in session. Readers test `isGuest` for true alone; an absent
// flag and false are still different values.
struct SessionPayload {
    QString token;
    QString userId;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<bool> isGuest;

    static SessionPayload fromJson(const JsonReader& json);
    QJsonObject toJson() const;
    // Compact JSON with the members in the order token, userId, email, name,
    // isGuest; absent optionals are left out, never written as null.
    QByteArray encoded() const;

    friend bool operator==(const SessionPayload&, const SessionPayload&) = default;
};
