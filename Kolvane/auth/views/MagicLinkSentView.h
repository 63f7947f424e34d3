#pragma once

#include "auth/MagicLinkSentModel.h"
#include "auth/views/SignInPillSlot.h"
#include "ui/PulsePalette.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class PulseLabel;
class QAbstractButton;
class SignInPill;
class SignInPrimaryButton;
class SignInTextField;

// The screen after a link was sent: it says where the email went, takes the
// six-character code from it, shows each failure of its model as a coloured
// pill, offers to send the email again once the countdown has run out, and
// leads back to the address when it was wrong. It owns its model, which runs
// the requests.
class MagicLinkSentView : public QWidget {
    Q_OBJECT

public:
    using Pill = MagicLinkSentModel::Pill;

    static ThemedColor pillFill(const Pill& pill);
    static ThemedColor pillTextColor(const Pill& pill);

    struct Display {
        QString codeText; // what the field shows
        bool fieldEnabled;
        ThemedColor fieldBorder;
        bool signInEnabled; // a full code and no check running
        bool signInShowsSpinner;
        std::optional<Pill> pill;
        bool canResend;
        bool resendShowsSpinner;
        QString resendLabel;
        ThemedColor resendColor;
    };

    static Display derive(const MagicLinkSentModel::Fields& fields, bool focused,
                          const QDateTime& now);

    explicit MagicLinkSentView(std::unique_ptr<MagicLinkSentModel> model,
                               QWidget* parent = nullptr);

    MagicLinkSentModel& model() const { return *m_model; }
    Display display() const;

    SignInTextField* codeField() const { return m_field; }
    SignInPrimaryButton* signInButton() const { return m_signIn; }
    QAbstractButton* resendButton() const { return m_resend; }
    QAbstractButton* wrongEmailButton() const { return m_wrongEmail; }
    SignInPill* pillView() const { return m_pillSlot->pill(); }
    PulseLabel* addressLine() const { return m_address; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyDisplay();
    void applyAddressLine();

    MagicLinkSentModel* m_model;
    PulseLabel* m_address;
    SignInTextField* m_field;
    SignInPillSlot* m_pillSlot;
    SignInPrimaryButton* m_signIn;
    QAbstractButton* m_resend;
    QAbstractButton* m_wrongEmail;
};
