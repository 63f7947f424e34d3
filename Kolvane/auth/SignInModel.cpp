/*
 * Passes on the coordinator's state and its change signal, and has AuthScreens build the models of
 * the further screens, which the caller then owns.
 */
#include "auth/SignInModel.h"

#include "auth/AuthCoordinator.h"
#include "auth/AuthScreens.h"
#include "auth/MagicLinkSentModel.h"
#include "auth/ReviewPasswordSignInModel.h"

// Keeps a reference to screens, which must therefore outlive this model. A null auth is allowed
// and leaves the signal unconnected.
SignInModel::SignInModel(AuthCoordinator* auth, const AuthScreens& screens, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_screens(screens) {
    if (auth)
        connect(auth, &AuthCoordinator::stateChanged, this, &SignInModel::stateChanged);
}

SignInModel::~SignInModel() = default;

AuthState SignInModel::state() const {
    // The QPointer turns null by itself when the coordinator is destroyed.
    return m_auth ? m_auth->state() : AuthState::bootstrapping();
}

std::unique_ptr<EmailSignInModel>
SignInModel::emailSignIn(EmailSignInModel::RouteSetter setRoute) const {
    return m_screens.emailSignIn(std::move(setRoute));
}

std::unique_ptr<MagicLinkSentModel> SignInModel::magicLinkSent(QString email) const {
    return m_screens.magicLinkSent(std::move(email));
}

std::unique_ptr<ReviewPasswordSignInModel> SignInModel::reviewPasswordSignIn() const {
    return m_screens.reviewPasswordSignIn();
}
