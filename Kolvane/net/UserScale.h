#pragma once

#include "net/JsonReader.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// A Bluetooth scale the user paired, as registered on the backend (or kept on
// the device under a "local-" id until the backend knows it). Only id and
// driverId are required; the other fields forgive a wrong type.
struct UserScale {
    QString id;
    QString driverId; // "xiaomi_mibfs"
    std::optional<QString> brand;
    std::optional<QString> model;
    QString label;            // the user's name for it
    QStringList capabilities; // "weight", "body_composition"
    std::optional<QString> createdAt;

    static UserScale fromJson(const JsonReader& json);
    QJsonObject toJson() const;
    friend bool operator==(const UserScale&, const UserScale&) = default;
};
