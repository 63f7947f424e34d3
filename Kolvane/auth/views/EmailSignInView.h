#pragma once

#include "auth/EmailSignInModel.h"
#include "auth/views/SignInPillSlot.h"
#include "ui/FunnelColumnModifier.h"
#include "ui/PulsePalette.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QSpacerItem;
class SignInPill;
class SignInPrimaryButton;
class SignInScreenColumn;
class SignInTextField;

// The screen on which the user types the address for the magic link and the
// sign-in code. It checks the address before any request, shows one short
// error at a time, and moves the route on to the check-your-email screen once
// the link is on its way.
class EmailSignInView : public QWidget {
    Q_OBJECT

public:
    // The screen's own state.
    struct Fields {
        QString email; // as typed, untrimmed
        bool isSending = false;
        std::optional<QString> errorText;
        bool focused = false;
        std::optional<UserInterfaceSizeClass> horizontalSizeClass;
    };

    struct Display {
        bool isRegularWidth; // a fixed gap above the field; otherwise it sits at the bottom
        bool fieldEnabled;   // not while sending
        ThemedColor fieldBorder;
        bool buttonEnabled; // a valid address and not sending
        bool buttonShowsSpinner;
        std::optional<QString> errorText;
    };

    static constexpr int regularFieldGap = 20;

    static Display derive(const Fields& fields);
    static bool isValidEmail(const QString& text) { return EmailSignInModel::isValidEmail(text); }
    static QString sendFailureText(const std::exception& error) {
        return EmailSignInModel::sendFailureText(error);
    }

    explicit EmailSignInView(std::unique_ptr<EmailSignInModel> model, QWidget* parent = nullptr);
    ~EmailSignInView() override;

    EmailSignInModel& model() const { return *m_model; }

    Fields fields() const;
    Display display() const { return derive(fields()); }

    SignInTextField* emailField() const { return m_field; }
    SignInPrimaryButton* sendButton() const { return m_button; }
    SignInPill* errorPill() const { return m_errorSlot->pill(); }

    // Checks the address and asks for the link; on success the route moves on.
    // Started by the Return key and the button.
    QCoro::Task<> submit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applySizeClass(UserInterfaceSizeClass sizeClass);
    void applyDisplay();

    std::unique_ptr<EmailSignInModel> m_model;

    SignInScreenColumn* m_column;
    SignInTextField* m_field;
    SignInPrimaryButton* m_button;
    SignInPillSlot* m_errorSlot;
    QSpacerItem* m_fieldGap;
};
