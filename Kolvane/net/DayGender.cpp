#include "net/DayGender.h"

QString toString(DayGender gender) {
    switch (gender) {
    case DayGender::male:
        return QStringLiteral("male");
    case DayGender::female:
        return QStringLiteral("female");
    }
    return {};
}

std::optional<DayGender> dayGenderFromString(const QString& text) {
    for (DayGender gender : {DayGender::male, DayGender::female}) {
        if (toString(gender) == text)
            return gender;
    }
    return std::nullopt;
}
