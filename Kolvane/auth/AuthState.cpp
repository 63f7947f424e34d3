/*
 * Puts the sign-in phase into words at two levels of detail: description() adds the error or the
 * user id, while phaseName() leaves both out and so gives one fixed word per phase.
 */
#include "auth/AuthState.h"

QString AuthState::description() const {
    switch (m_kind) {
    case Case::signedOut:
        // The error's own text is nested, as in "signedOut(server(status: 401, body: nil))".
        return m_error ? QStringLiteral("signedOut(%1)").arg(m_error->description())
                       : QStringLiteral("signedOut");
    case Case::signedIn:
        return QStringLiteral("signedIn(%1)").arg(m_userId);
    case Case::bootstrapping:
        return QStringLiteral("bootstrapping");
    case Case::authenticating:
        return QStringLiteral("authenticating");
    }
    return {};
}

QString AuthState::phaseName() const {
    switch (m_kind) {
    case Case::signedOut:
        return QStringLiteral("signedOut");
    case Case::signedIn:
        return QStringLiteral("signedIn");
    case Case::bootstrapping:
        return QStringLiteral("bootstrapping");
    case Case::authenticating:
        return QStringLiteral("authenticating");
    }
    return {};
}
