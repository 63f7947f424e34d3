#pragma once

#include "net/Endpoint.h"
#include "net/UserProfile.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// The signed-in user's account: display name, deletion, reply language and
// profile.

struct UpdateUserBody {
    QString name; // trimmed by the factory
    QJsonObject toJson() const;
};

struct SetLanguageBody {
    QString language; // a reply-language code
    QJsonObject toJson() const;
};

struct SetUserProfileBody {
    QString gender; // "male", "female" or "prefer_not_to_say"
    QJsonObject toJson() const;
};

// A partial profile update: only the fields that are set are written.
struct UpdateUserProfileBody {
    std::optional<QString> gender;
    std::optional<QString> birthdate;          // day key "yyyy-MM-dd"
    std::optional<QStringList> preferredFoods; // the complete list after the edit
    QJsonObject toJson() const;
};

namespace Endpoints {

// POST /api/auth/update-user {name}; the name is sent without surrounding
// white space and line breaks.
Endpoint<EmptyResponse> updateUser(const QString& name);

// DELETE /api/account, no body.
Endpoint<EmptyResponse> deleteAccount();

// POST /api/account/decline-language-prompt, no body.
Endpoint<EmptyResponse> declineLanguagePrompt();

// POST /api/tools/set-preferred-language {language}
Endpoint<EmptyResponse> setPreferredLanguage(const QString& language);

// GET /api/user/profile
Endpoint<UserProfile> userProfile();

// PUT /api/user/profile with the fields that are set.
Endpoint<EmptyResponse> updateUserProfile(const UpdateUserProfileBody& body);

// POST /api/tools/set-user-profile {gender}
Endpoint<EmptyResponse> setUserProfile(const QString& gender);

} // namespace Endpoints
