#pragma once

#include <QString>

#include <functional>
#include <memory>

// Background running time asked for while work must finish after the user
// leaves the app. A desktop app keeps running in the background anyway, so the
// app's grant only keeps the bookkeeping: it hands out identifiers, ends them
// and never expires. Tests install a recording grant that can expire.
class BackgroundTaskGrant {
public:
    using Identifier = qint64;
    // The identifier of no grant.
    static constexpr Identifier invalid = 0;

    virtual ~BackgroundTaskGrant() = default;

    // Begins a grant named `name`; `expiration` runs on the GUI thread when the
    // granted time is about to end. Gives `invalid` when no time is granted.
    virtual Identifier begin(const QString& name, std::function<void()> expiration) = 0;
    virtual void end(Identifier identifier) = 0;

    // The app's grant: bookkeeping only.
    static std::unique_ptr<BackgroundTaskGrant> makeBookkeepingGrant();
};
