#pragma once

#include "net/DayGender.h"

#include <QIcon>
#include <QString>

#include <optional>

class AlternateAppIcons;

// Reads and switches the app icon so that it can match the body gauge: a
// female variant besides the primary icon. The day drawer calls these and
// keeps the result as its own state.
class AppIconMatchDisclaimer {
public:
    AppIconMatchDisclaimer() = delete;

    // The alternate icon's name.
    static inline const QString femaleIconName = QStringLiteral("AppIconFemale");

    // True exactly when the alternate icon in use is the female one.
    static bool isFemaleIconActive(const AlternateAppIcons& icons);
    // Asks for the female icon when `gender` is female and for the primary
    // one otherwise, only when the icon in use differs (and only where
    // alternate icons are supported). Returns whether the female icon is
    // wanted, without waiting for the platform.
    static bool applyIcon(const std::optional<DayGender>& gender, AlternateAppIcons& icons);

    // The app's own icon, for its windows.
    static QIcon appIcon();
};
