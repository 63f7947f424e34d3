#pragma once

#include "auth/AuthState.h"
#include "auth/EmailSignInModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class AuthCoordinator;
class AuthScreens;
class MagicLinkSentModel;
class ReviewPasswordSignInModel;

// The signed-out entry screen: the sign-in's progress it shows, and the
// models of the screens it pushes and of the review password sheet.
class SignInModel : public QObject {
    Q_OBJECT

public:
    SignInModel(AuthCoordinator* auth, const AuthScreens& screens, QObject* parent = nullptr);
    ~SignInModel() override;

    // Bootstrapping while the coordinator is gone.
    AuthState state() const;

    std::unique_ptr<EmailSignInModel> emailSignIn(EmailSignInModel::RouteSetter setRoute) const;
    std::unique_ptr<MagicLinkSentModel> magicLinkSent(QString email) const;
    std::unique_ptr<ReviewPasswordSignInModel> reviewPasswordSignIn() const;

signals:
    void stateChanged();

private:
    QPointer<AuthCoordinator> m_auth;
    const AuthScreens& m_screens;
};
