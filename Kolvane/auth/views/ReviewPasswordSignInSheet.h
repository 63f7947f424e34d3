#pragma once

#include "auth/views/SignInPillSlot.h"
#include "ui/PulsePalette.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class AuthCoordinator;
class SignInPill;
class SignInPrimaryButton;
class SignInTextField;

// The hidden sheet for signing in with an email address and a password
// instead of a link (its eyebrow reads "REVIEW SIGN IN"). It hands both to the
// coordinator and closes itself once the user is signed in.
class ReviewPasswordSignInSheet : public QWidget {
    Q_OBJECT

public:
    using PresentedSetter = std::function<void(bool)>;

    enum class Field {
        email,
        password
    };

    struct Fields {
        QString email;    // as typed
        QString password; // as typed
        bool isSubmitting = false;
        std::optional<QString> errorText;
        std::optional<Field> focusedField;
    };

    struct Display {
        bool fieldsEnabled;
        ThemedColor emailBorder;
        ThemedColor passwordBorder;
        bool buttonEnabled;
        bool buttonShowsSpinner;
        std::optional<QString> errorText;
    };

    static Display derive(const Fields& fields);
    // Something in the address (besides blanks) and any password at all.
    static bool canSubmit(const QString& email, const QString& password);
    // The words for a failed sign-in: the connection, the credentials, or
    // anything else.
    static QString failureText(const std::exception& error);

    ReviewPasswordSignInSheet(AuthCoordinator* auth, PresentedSetter setPresented,
                              QWidget* parent = nullptr);

    Fields fields() const;
    Display display() const { return derive(fields()); }

    SignInTextField* emailField() const { return m_email; }
    SignInTextField* passwordField() const { return m_password; }
    SignInPrimaryButton* signInButton() const { return m_button; }
    SignInPill* errorPill() const { return m_errorSlot->pill(); }

    // Signs in with what the fields hold. Started by the Return key of the
    // password field and by the button.
    QCoro::Task<> submit();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyDisplay();

    AuthCoordinator* m_auth;
    PresentedSetter m_setPresented;
    bool m_isSubmitting = false;
    std::optional<QString> m_errorText;

    SignInTextField* m_email;
    SignInTextField* m_password;
    SignInPillSlot* m_errorSlot;
    SignInPrimaryButton* m_button;
};
