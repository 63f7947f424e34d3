#pragma once

#include "net/UserProfile.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QString>

#include <optional>

class APIClient;

// The profile screen's copy of what the backend keeps about the user
// (gender, birthdate, preferred foods): fetched on the screen's first
// appearance, written back by the screen's rows after their saves, and
// discarded with the screen. Every setter notifies only a real change.
class ProfileStore : public QObject {
    Q_OBJECT

public:
    explicit ProfileStore(APIClient* api, QObject* parent = nullptr);

    const std::optional<UserProfile>& profile() const { return m_profile; }
    void setProfile(std::optional<UserProfile> profile);
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    APIClient* api() const { return m_api; }

    // Fetches the profile. A failure keeps a profile already held and shows
    // its message only when there is none; a 401 is a failure like any
    // other. Overlapping loads each apply their own outcome.
    OwnedTask load();

signals:
    void profileChanged();
    void isLoadingChanged();
    void loadErrorChanged();

private:
    void setIsLoading(bool loading);
    void setLoadError(std::optional<QString> error);

    APIClient* m_api;
    std::optional<UserProfile> m_profile;
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
};
