/*
 * Runs one password sign-in at a time through the coordinator and turns its outcome into either an
 * error text or the signedIn signal.
 */
#include "auth/ReviewPasswordSignInModel.h"

#include "auth/AuthCoordinator.h"

ReviewPasswordSignInModel::ReviewPasswordSignInModel(AuthCoordinator* auth, QObject* parent)
    : QObject(parent)
    , m_auth(auth) {}

// Only the address is trimmed, so a password made of blanks still counts as one.
bool ReviewPasswordSignInModel::canSubmit(const QString& email, const QString& password) {
    return !email.trimmed().isEmpty() && !password.isEmpty();
}

QString ReviewPasswordSignInModel::failureText(const std::exception& error) {
    using Failure = AuthCoordinator::PasswordSignInFailure;
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) {
        switch (failure->kind()) {
        case Failure::Case::invalidCredentials:
            return tr("Email or password is incorrect.");
        case Failure::Case::transport:
            return tr("Couldn't reach Kolvane. Check connection.");
        case Failure::Case::other:
            // Ends in the general text below, as does an exception of another type, for which the
            // cast gives null.
            break;
        }
    }
    // A server or any other failure says nothing about the credentials.
    return tr("Sign-in failed. Try again.");
}

OwnedTask ReviewPasswordSignInModel::submit(QString email, QString password) {
    email = email.trimmed();
    if (email.isEmpty() || password.isEmpty() || m_isSubmitting)
        co_return;
    m_errorText.reset();
    // Set before the await, so that a second call made meanwhile returns at once.
    m_isSubmitting = true;
    emit changed();
    std::optional<QString> failure;
    try {
        co_await m_auth->signInWithPassword(email, password);
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    // Error and flag are both set before the signal, so a listener reads the final state of both.
    m_errorText = failure;
    m_isSubmitting = false;
    emit changed();
    // Comes last, since a listener may close the sheet on it.
    if (!failure)
        emit signedIn();
}
