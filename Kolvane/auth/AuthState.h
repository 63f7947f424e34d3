#pragma once

#include "auth/AuthError.h"

#include <QString>

#include <optional>

// The sign-in phase every sign-in dependent screen switches on.
class AuthState {
public:
    enum class Case {
        signedOut,     // no usable session; maybe the reason of the last failure
        signedIn,      // a user session is stored and assumed valid
        bootstrapping, // before the stored session has been looked at
        authenticating // a verify or password sign-in is in flight
    };

    static AuthState signedOut(std::optional<AuthError> error = std::nullopt) {
        AuthState state(Case::signedOut);
        state.m_error = std::move(error);
        return state;
    }
    static AuthState signedIn(QString userId) {
        AuthState state(Case::signedIn);
        state.m_userId = std::move(userId);
        return state;
    }
    static AuthState bootstrapping() { return AuthState(Case::bootstrapping); }
    static AuthState authenticating() { return AuthState(Case::authenticating); }

    Case kind() const { return m_kind; }
    bool is(Case kind) const { return m_kind == kind; }
    const std::optional<AuthError>& error() const { return m_error; } // signedOut
    const QString& userId() const { return m_userId; }                // signedIn

    // "signedOut", "signedOut(transport)", "signedIn(<id>)", ...
    QString description() const;
    // The phase alone: "signedOut", "signedIn", "bootstrapping" or
    // "authenticating".
    QString phaseName() const;

    friend bool operator==(const AuthState&, const AuthState&) = default;

private:
    explicit AuthState(Case kind)
        : m_kind(kind) {}

    Case m_kind;
    std::optional<AuthError> m_error;
    QString m_userId;
};
