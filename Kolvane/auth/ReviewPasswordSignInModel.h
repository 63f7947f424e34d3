#pragma once

#include "platform/OwnedTask.h"

#include <QObject>
#include <QString>

#include <exception>
#include <optional>

class AuthCoordinator;

// The password sign-in sheet without widgets: hands the address and the
// password to the coordinator, keeps the one error the sheet shows, and says
// when the user is signed in so that its host closes the sheet.
class ReviewPasswordSignInModel : public QObject {
    Q_OBJECT

public:
    explicit ReviewPasswordSignInModel(AuthCoordinator* auth, QObject* parent = nullptr);

    // Something in the address (besides blanks) and any password at all.
    static bool canSubmit(const QString& email, const QString& password);
    // The words for a failed sign-in: the connection, the credentials, or
    // anything else.
    static QString failureText(const std::exception& error);

    bool isSubmitting() const { return m_isSubmitting; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    // Signs in with the trimmed address and the password as typed; nothing
    // while a sign-in runs or when either is missing.
    OwnedTask submit(QString email, QString password);

signals:
    // The submitting flag or the error changed.
    void changed();
    void signedIn();

private:
    AuthCoordinator* m_auth;
    bool m_isSubmitting = false;
    std::optional<QString> m_errorText;
};
