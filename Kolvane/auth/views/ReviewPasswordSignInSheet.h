#pragma once

#include "auth/ReviewPasswordSignInModel.h"
#include "auth/views/SignInPillSlot.h"
#include "ui/PulsePalette.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class SignInPill;
class SignInPrimaryButton;
class SignInTextField;

// The hidden sheet for signing in with an email address and a password
// instead of a link (its eyebrow reads "REVIEW SIGN IN"). It hands both to the
// coordinator and closes itself once the user is signed in.
class ReviewPasswordSignInSheet : public QWidget {
    Q_OBJECT

public:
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
    static bool canSubmit(const QString& email, const QString& password) {
        return ReviewPasswordSignInModel::canSubmit(email, password);
    }
    static QString failureText(const std::exception& error) {
        return ReviewPasswordSignInModel::failureText(error);
    }

    explicit ReviewPasswordSignInSheet(std::unique_ptr<ReviewPasswordSignInModel> model,
                                       QWidget* parent = nullptr);
    ~ReviewPasswordSignInSheet() override;

    ReviewPasswordSignInModel& model() const { return *m_model; }

    Fields fields() const;
    Display display() const { return derive(fields()); }

    SignInTextField* emailField() const { return m_email; }
    SignInTextField* passwordField() const { return m_password; }
    SignInPrimaryButton* signInButton() const { return m_button; }
    SignInPill* errorPill() const { return m_errorSlot->pill(); }

    // Signs in with what the fields hold. Started by the Return key of the
    // password field and by the button.
    OwnedTask submit();

signals:
    // Signed in: the host closes the sheet.
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyDisplay();

    std::unique_ptr<ReviewPasswordSignInModel> m_model;

    SignInTextField* m_email;
    SignInTextField* m_password;
    SignInPillSlot* m_errorSlot;
    SignInPrimaryButton* m_button;
};
