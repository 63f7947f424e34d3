/*
 * Describes the account requests: body structs turn their fields into JSON, and each factory pairs
 * a path with a method, body and access level in an Endpoint. Nothing is sent here. Plain JSON
 * posts go through RouteBuilding::post; routes with another method or no body use
 * RouteBuilding::make, which is told all of these explicitly.
 */
#include "net/AccountEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

QJsonObject UpdateUserBody::toJson() const {
    return {{QStringLiteral("name"), name}};
}

QJsonObject SetLanguageBody::toJson() const {
    return {{QStringLiteral("language"), language}};
}

QJsonObject SetUserProfileBody::toJson() const {
    return {{QStringLiteral("gender"), gender}};
}

// Unset fields leave no key, so an update with only a birthdate has that single key. A list that
// is set but empty is not the same as an unset one.
QJsonObject UpdateUserProfileBody::toJson() const {
    QJsonObject object;
    JsonFields::putIfPresent(object, QStringLiteral("gender"), gender);
    JsonFields::putIfPresent(object, QStringLiteral("birthdate"), birthdate);
    JsonFields::putIfPresent(object, QStringLiteral("preferredFoods"), preferredFoods);
    return object;
}

Endpoint<EmptyResponse> Endpoints::updateUser(const QString& name) {
    // Only the ends are trimmed: " Ann Lee " becomes "Ann Lee". A name of nothing but white space
    // becomes empty and is still put in the body.
    return RouteBuilding::post<EmptyResponse>(QStringLiteral("/api/auth/update-user"),
                                              UpdateUserBody{name.trimmed()}.toJson());
}

Endpoint<EmptyResponse> Endpoints::deleteAccount() {
    return RouteBuilding::make<EmptyResponse>(HTTPMethod::DELETE, QStringLiteral("/api/account"),
                                              std::nullopt, RouteAccess::signedIn);
}

Endpoint<EmptyResponse> Endpoints::declineLanguagePrompt() {
    return RouteBuilding::make<EmptyResponse>(
        HTTPMethod::POST, QStringLiteral("/api/account/decline-language-prompt"), std::nullopt,
        RouteAccess::signedIn);
}

Endpoint<EmptyResponse> Endpoints::setPreferredLanguage(const QString& language) {
    return RouteBuilding::post<EmptyResponse>(QStringLiteral("/api/tools/set-preferred-language"),
                                              SetLanguageBody{language}.toJson());
}

Endpoint<UserProfile> Endpoints::userProfile() {
    return RouteBuilding::make<UserProfile>(HTTPMethod::GET, QStringLiteral("/api/user/profile"),
                                            std::nullopt, RouteAccess::signedIn);
}

// Shares its path with userProfile(); only the method tells reading from writing.
Endpoint<EmptyResponse> Endpoints::updateUserProfile(const UpdateUserProfileBody& body) {
    return RouteBuilding::make<EmptyResponse>(HTTPMethod::PUT, QStringLiteral("/api/user/profile"),
                                              EndpointRequest::jsonBody(body.toJson()),
                                              RouteAccess::signedIn);
}

// Unlike updateUserProfile, this always writes gender.
Endpoint<EmptyResponse> Endpoints::setUserProfile(const QString& gender) {
    return RouteBuilding::post<EmptyResponse>(QStringLiteral("/api/tools/set-user-profile"),
                                              SetUserProfileBody{gender}.toJson());
}
