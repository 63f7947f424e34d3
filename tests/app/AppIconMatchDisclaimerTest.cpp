/*
 * Pins down how applyIcon matches the app icon to a gender: which name it requests from an
 * AlternateAppIcons, and what it returns. The table runs its cases against a recording double that
 * takes a new name as soon as it is asked, so a second call with the same gender sees the result
 * of the first. The last test uses the plain AlternateAppIcons base, which offers no alternates,
 * and checks that a drawable window icon still exists.
 */
#include "app/AppIconMatchDisclaimer.h"

#include "platform/AlternateAppIcons.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Alternate icons that a platform supports, with every request recorded and
// taking effect at once.
class RecordingIcons : public AlternateAppIcons {
public:
    explicit RecordingIcons(std::optional<QString> current, bool supported = true)
        : current(std::move(current))
        , supported(supported) {}
    bool supportsAlternateIcons() const override { return supported; }
    std::optional<QString> alternateIconName() const override { return current; }
    void setAlternateIconName(const std::optional<QString>& name) override {
        // An absent name stands for the primary icon. The list holds plain strings, so that
        // request is written as "<primary>" to keep it apart from a real icon name.
        requests.append(name.value_or(QStringLiteral("<primary>")));
        current = name;
    }
    std::optional<QString> current;
    bool supported;
    QStringList requests;
};

TEST(AppIconMatchDisclaimerTest, RequestsASwitchOnlyWhenTheIconDiffers) {
    const std::optional<QString> primary;
    const QString female = AppIconMatchDisclaimer::femaleIconName;
    const QString other = QStringLiteral("AppIconDark");
    struct Case {
        const char* name;
        std::optional<QString> current;
        std::optional<DayGender> gender;
        bool supported;
        bool result;
        QStringList requests;
    };
    // The result follows the gender alone: female gives true even where switching is unsupported
    // and nothing is requested. A request appears only when the wanted icon differs from the
    // current one, so female on "AppIconDark" asks for the female icon, while an absent gender on
    // the female icon asks for the primary one.
    const Case cases[] = {
        {"absent gender, female icon", female, std::nullopt, true, false, {"<primary>"}},
        {"female, female icon", female, DayGender::female, true, true, {}},
        {"male, primary icon", primary, DayGender::male, true, false, {}},
        {"female, primary icon", primary, DayGender::female, true, true, {female}},
        {"female, other icon", other, DayGender::female, true, true, {female}},
        {"male, other icon", other, DayGender::male, true, false, {"<primary>"}},
        {"unsupported, female", primary, DayGender::female, false, true, {}},
        {"unsupported, male", female, DayGender::male, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingIcons icons(c.current, c.supported);
        EXPECT_EQ(AppIconMatchDisclaimer::applyIcon(c.gender, icons), c.result);
        EXPECT_EQ(icons.requests, c.requests);
        // Once switched, the same gender asks for nothing more.
        icons.requests.clear();
        AppIconMatchDisclaimer::applyIcon(c.gender, icons);
        EXPECT_TRUE(icons.requests.isEmpty());
    }
    EXPECT_TRUE(AppIconMatchDisclaimer::isFemaleIconActive(RecordingIcons(female)));
    EXPECT_FALSE(AppIconMatchDisclaimer::isFemaleIconActive(RecordingIcons(other)));
    EXPECT_FALSE(AppIconMatchDisclaimer::isFemaleIconActive(RecordingIcons(primary)));
}

TEST(AppIconMatchDisclaimerTest, TheDesktopHasNoAlternateIconsButTheWindowsGetTheAppIcon) {
    AlternateAppIcons desktop;
    EXPECT_FALSE(desktop.supportsAlternateIcons());
    EXPECT_TRUE(AppIconMatchDisclaimer::applyIcon(DayGender::female, desktop));
    EXPECT_FALSE(AppIconMatchDisclaimer::isFemaleIconActive(desktop));
    const QIcon icon = AppIconMatchDisclaimer::appIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(64, 64).isNull());
}

} // namespace
