#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The application's alternate-icon operations. The desktop has no alternate
// app icons, so the app's stand-in answers "not supported" and changes
// nothing; tests use one that supports them and records each request.
class AlternateAppIcons {
public:
    virtual ~AlternateAppIcons() = default;

    virtual bool supportsAlternateIcons() const { return false; }
    // The alternate icon in use; none for the primary icon.
    virtual std::optional<QString> alternateIconName() const { return std::nullopt; }
    // Asks for an alternate icon (none: the primary one). The platform may
    // decline; nobody waits for its answer.
    virtual void setAlternateIconName(const std::optional<QString>& name) { (void)name; }
};
