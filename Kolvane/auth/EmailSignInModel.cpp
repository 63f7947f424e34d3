/*
 * Takes the typed address through a check, the request for the link and then either a route change
 * or an error text. The sending flag is raised before the wait and blocks a second submit until
 * the first has ended. The model may be destroyed during that wait, so submit() works on local
 * copies afterwards and touches its members only while the model still exists.
 */
#include "auth/EmailSignInModel.h"

#include "auth/AuthCoordinator.h"
#include "net/APIError.h"

#include <QPointer>
#include <QRegularExpression>

EmailSignInModel::EmailSignInModel(AuthCoordinator* auth, RouteSetter setRoute, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_setRoute(std::move(setRoute)) {}

bool EmailSignInModel::isValidEmail(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^.+@.+\\..+$"));
    return pattern.match(text.trimmed()).hasMatch();
}

QString EmailSignInModel::sendFailureText(const std::exception& error) {
    if (const auto* api = dynamic_cast<const APIError*>(&error)) {
        switch (api->kind()) {
        case APIError::Case::transport:
            return tr("Couldn't reach Kolvane. Check connection.");
        case APIError::Case::rateLimited:
            return tr("Too many requests. Try again in a moment.");
        case APIError::Case::emailInvalid:
            return tr("Enter a valid email.");
        default:
            break;
        }
    }
    return tr("Couldn't send. Try again.");
}

void EmailSignInModel::setSending(bool sending) {
    m_isSending = sending;
    emit changed();
}

void EmailSignInModel::setErrorText(std::optional<QString> text) {
    m_errorText = std::move(text);
    emit changed();
}

QCoro::Task<> EmailSignInModel::submit(QString typed) {
    if (m_isSending)
        co_return;
    const QString address = typed.trimmed();
    if (!isValidEmail(address)) {
        setErrorText(tr("Enter a valid email."));
        co_return;
    }
    setErrorText(std::nullopt);
    setSending(true);

    // Whatever is needed after the wait is copied into the coroutine first. The QPointer turns
    // null if the model is destroyed, while the route setter's copy stays callable.
    const QPointer<EmailSignInModel> self(this);
    AuthCoordinator* auth = m_auth;
    const RouteSetter setRoute = m_setRoute;
    std::optional<QString> failure;
    try {
        co_await auth->sendMagicLink(address);
    } catch (const std::exception& error) {
        failure = sendFailureText(error);
    }
    if (!failure) {
        // Moves on even when the user has left the screen meanwhile.
        if (setRoute)
            setRoute(AuthRoute::magicLinkSent(address));
        // Tested after the route change, since that call may itself destroy the model.
        if (self)
            self->setSending(false);
        co_return;
    }
    if (!self)
        co_return;
    // Set directly so that one changed() reports the error and the end of sending together.
    m_errorText = failure;
    setSending(false);
}
