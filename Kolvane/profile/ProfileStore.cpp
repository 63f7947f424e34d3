/*
 * Fetches the user's profile and reports the profile, the loading flag and the error through
 * separate signals. load() raises the flag, awaits the request, applies the outcome and then
 * lowers the flag. The setters compare before they emit, so repeating a value is silent.
 */
#include "profile/ProfileStore.h"

#include "net/APIClient.h"
#include "net/AccountEndpoints.h"
#include "profile/FailureLog.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProfileStore, "com.kolvane.app.ProfileStore")

ProfileStore::ProfileStore(APIClient* api, QObject* parent)
    : QObject(parent)
    , m_api(api) {}

void ProfileStore::setProfile(std::optional<UserProfile> profile) {
    if (m_profile == profile)
        return;
    m_profile = std::move(profile);
    emit profileChanged();
}

void ProfileStore::setIsLoading(bool loading) {
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ProfileStore::setLoadError(std::optional<QString> error) {
    if (m_loadError == error)
        return;
    m_loadError = std::move(error);
    emit loadErrorChanged();
}

OwnedTask ProfileStore::load() {
    setIsLoading(true);
    // Stays empty when the request throws, which lets success and failure run on to the same end,
    // where the flag is lowered.
    std::optional<UserProfile> loaded;
    try {
        loaded = co_await m_api->request(Endpoints::userProfile());
    } catch (const std::exception& error) {
        qCCritical(lcProfileStore, "profile load failed: %s",
                   qUtf8Printable(describeFailure(error)));
    }
    if (loaded) {
        setProfile(std::move(loaded));
        // Clears the message a previous failed load may have left.
        setLoadError(std::nullopt);
    } else if (!m_profile) {
        setLoadError(tr("Couldn't load your profile. Check your connection and try again."));
    }
    setIsLoading(false);
}
