#pragma once

#include "net/DayGender.h"
#include "net/JsonReader.h"

#include <QStringList>

#include <optional>

// What the backend keeps about the user beyond the sign-in identity. Read
// leniently: an unknown gender ("prefer_not_to_say" included) or a value of the
// wrong type reads as absent, and a missing food list as empty.
struct UserProfile {
    std::optional<DayGender> gender;
    std::optional<QString> birthdate; // day key "yyyy-MM-dd", any text kept
    QStringList preferredFoods;

    static UserProfile fromJson(const JsonReader& json) {
        UserProfile profile;
        profile.gender = json.tryRead<DayGender>(QStringLiteral("gender"));
        profile.birthdate = json.tryRead<QString>(QStringLiteral("birthdate"));
        profile.preferredFoods =
            json.tryRead<QStringList>(QStringLiteral("preferredFoods")).value_or(QStringList{});
        return profile;
    }
    friend bool operator==(const UserProfile&, const UserProfile&) = default;
};
