/*
 * Picks the app icon from the user's gender, switching to the female alternate or back to the
 * default.
 */
#include "app/AppIconMatchDisclaimer.h"

#include "platform/AlternateAppIcons.h"

bool AppIconMatchDisclaimer::isFemaleIconActive(const AlternateAppIcons& icons) {
    return icons.alternateIconName() == femaleIconName;
}

bool AppIconMatchDisclaimer::applyIcon(const std::optional<DayGender>& gender,
                                       AlternateAppIcons& icons) {
    const bool wantFemale = gender == DayGender::female;
    // The result tells what was wanted, even where icons cannot be switched.
    if (!icons.supportsAlternateIcons())
        return wantFemale;
    const std::optional<QString> current = icons.alternateIconName();
    if (wantFemale) {
        // The icon is set only when it differs; no name means the default icon.
        if (current != femaleIconName)
            icons.setAlternateIconName(femaleIconName);
    } else if (current) {
        icons.setAlternateIconName(std::nullopt);
    }
    return wantFemale;
}

QIcon AppIconMatchDisclaimer::appIcon() {
    return QIcon(QStringLiteral(":/app/AppIcon.svg"));
}
