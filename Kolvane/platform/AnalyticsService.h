#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The app's analytics wrapper: identifies the signed-in user, reports events
// and forgets the user at sign-out. It holds no sign-in state of its own, and
// nothing it does can fail for its caller. The base service drops everything;
// the composition root installs the app's one and tests put a recorder in its
// place with setCurrent.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    // The instance every caller uses: the one installed with setCurrent, or a
    // service that drops everything.
    static AnalyticsService& current();
    // Installs `service` for every caller; nullptr brings the default back.
    // The caller keeps ownership. GUI thread only.
    static void setCurrent(AnalyticsService* service);

    // Identifies `distinctId` (the user id), with person properties to set and
    // person properties to set only when not yet set.
    virtual void identify(const QString& distinctId, const std::optional<QJsonObject>& set,
                          const std::optional<QJsonObject>& setOnce);
    // Reports one event with its properties.
    virtual void capture(const QString& event, const QJsonObject& properties);
    // Forgets the identified user.
    virtual void reset();
};
