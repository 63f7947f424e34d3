#pragma once

#include "net/JsonReader.h"

#include <QString>

#include <optional>

// The user's gender as the day carries it; it picks the body silhouette of the
// energy gauge. Text other than "male" and "female" does not decode.
enum class DayGender {
    male,
    female
};
QString toString(DayGender gender);
std::optional<DayGender> dayGenderFromString(const QString& text);

template <>
struct JsonCoding<DayGender> {
    static DayGender read(const JsonReader& reader) {
        if (const auto gender = dayGenderFromString(reader.toString()))
            return *gender;
        reader.failCorrupted(QStringLiteral("Cannot initialize Gender from invalid String value %1")
                                 .arg(reader.toString()));
    }
    static QString typeName() { return QStringLiteral("Gender"); }
};
