#pragma once

#include "auth/AuthRoute.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class AuthCoordinator;

// The e-mail screen without widgets: checks the address, asks the
// coordinator for the magic link and keeps the one error the screen shows.
// Once the link is on its way the route moves on to the code screen, even
// when the user has left the e-mail screen meanwhile.
class EmailSignInModel : public QObject {
    Q_OBJECT

public:
    using RouteSetter = std::function<void(std::optional<AuthRoute>)>;

    EmailSignInModel(AuthCoordinator* auth, RouteSetter setRoute, QObject* parent = nullptr);

    // The address check: after trimming, something, an at sign, something, a
    // dot and something.
    static bool isValidEmail(const QString& text);
    // The words for a failed send.
    static QString sendFailureText(const std::exception& error);

    bool isSending() const { return m_isSending; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    // Checks `typed` and asks for the link; nothing while a send runs.
    QCoro::Task<> submit(QString typed);

signals:
    // The sending flag or the error changed.
    void changed();

private:
    void setSending(bool sending);
    void setErrorText(std::optional<QString> text);

    AuthCoordinator* m_auth;
    RouteSetter m_setRoute;
    bool m_isSending = false;
    std::optional<QString> m_errorText;
};
