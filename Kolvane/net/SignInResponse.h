/*
 * Decodes the JSON body of a sign-in answer. The user, redirect and url are each optional, so an
 * answer with none of them still gives a value, and callers have to check what is there before
 * using it.
 */
#pragma once

#include "net/JsonReader.h"

#include <optional>

// The body of the three sign-in answers. The session token itself travels in
// the "set-auth-token" response header.
struct SignInResponse {
    struct User {
        QString id;
        std::optional<QString> email;
        std::optional<QString> name;
        std::optional<QString> createdAt; // ISO 8601 time, kept as text

        static User fromJson(const JsonReader& json) {
            // Values are matched to members by position; email, name and createdAt share a type,
            // so a changed order would compile and mix them up.
            return {json.read<QString>(QStringLiteral("id")),
                    json.readIfPresent<QString>(QStringLiteral("email")),
                    json.readIfPresent<QString>(QStringLiteral("name")),
                    json.readIfPresent<QString>(QStringLiteral("createdAt"))};
        }
        friend bool operator==(const User&, const User&) = default;
    };

    std::optional<User> user;
    std::optional<bool> redirect;
    std::optional<QString> url;

    static SignInResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<User>(QStringLiteral("user")),
                json.readIfPresent<bool>(QStringLiteral("redirect")),
                json.readIfPresent<QString>(QStringLiteral("url"))};
    }
    friend bool operator==(const SignInResponse&, const SignInResponse&) = default;
};
