#pragma once

#include "auth/AuthRoute.h"
#include "auth/views/SignInPillSlot.h"
#include "platform/OwnedTask.h"
#include "ui/PulsePalette.h"

#include <QDateTime>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class AuthCoordinator;
class PulseLabel;
class QAbstractButton;
class SignInPill;
class SignInPrimaryButton;
class SignInTextField;

// The screen after a link was sent: it says where the email went, takes the
// six-character code from it and checks it, shows each failure as a coloured
// pill, offers to send the email again once a 30-second countdown has run
// out, and leads back to the address when it was wrong. A good code signs the
// user in; the app then leaves the sign-in screens by itself.
class MagicLinkSentView : public QWidget {
    Q_OBJECT

public:
    using RouteSetter = std::function<void(std::optional<AuthRoute>)>;
    using Clock = std::function<QDateTime()>;

    // The status pill under the code field.
    struct Pill {
        enum class Case {
            attemptsLeft, // a wrong code, with the tries left
            generic,      // a message of the screen's own
            invalidated,  // too many wrong codes
            expired       // the link or code is no longer good
        };

        Case kind = Case::generic;
        qint64 attemptsLeft = 0;
        QString message;

        static Pill tries(qint64 left) { return {Case::attemptsLeft, left, {}}; }
        static Pill generic(QString message) { return {Case::generic, 0, std::move(message)}; }
        static Pill invalidated() { return {Case::invalidated, 0, {}}; }
        static Pill expired() { return {Case::expired, 0, {}}; }

        QString text() const;
        ThemedColor fill() const;
        ThemedColor textColor() const;

        friend bool operator==(const Pill&, const Pill&) = default;
    };

    // What a failed check does to the screen.
    struct VerifyFailure {
        Pill pill;
        bool restartsCode; // empties the code and makes a resend possible at once
    };

    static constexpr int codeLength = 6;
    static constexpr int resendDelaySeconds = 30;
    // The letters A to Z without I and O, and the digits 2 to 9.
    static const QString codeAlphabet;

    // Upper case, alphabet characters only, the first six of them.
    static QString sanitizedCode(const QString& text);
    // The code as the field shows it: "ABC-XYZ" once it is longer than three.
    static QString displayedCode(const QString& rawCode);
    static VerifyFailure verifyFailure(const std::exception& error);
    static Pill resendFailure(const std::exception& error);
    // Whole seconds from `now` until `availableAt`, rounded up.
    static qint64 secondsLeft(const QDateTime& now, const QDateTime& availableAt);

    struct Fields {
        QString email;
        QString rawCode;
        bool isVerifying = false;
        bool isResending = false;
        std::optional<Pill> pill;
        QDateTime resendAvailableAt;
        bool focused = false;
    };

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

    static Display derive(const Fields& fields, const QDateTime& now);

    // `clock` gives the current time; the system clock when empty.
    MagicLinkSentView(AuthCoordinator* auth, QString email, RouteSetter setRoute, Clock clock = {},
                      QWidget* parent = nullptr);

    Fields fields() const;
    Display display() const { return derive(fields(), now()); }
    const QString& email() const { return m_email; }
    int tick() const { return m_tick; }

    // What an edit of the code field does with the field's new text.
    void editCode(const QString& text);
    // Checks the entered code. Started by the Return key and the Sign in button.
    OwnedTask verify();
    // Sends the email again. Started by the resend row.
    OwnedTask resend();
    // Back to the email entry screen.
    void wrongEmail();
    // One beat of the seconds ticker: redraws the countdown.
    void secondsTick();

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
    QDateTime now() const;
    void applyDisplay();
    void applyAddressLine();

    AuthCoordinator* m_auth;
    QString m_email;
    RouteSetter m_setRoute;
    Clock m_clock;

    QString m_rawCode;
    bool m_isVerifying = false;
    bool m_isResending = false;
    std::optional<Pill> m_pill;
    QDateTime m_resendAvailableAt;
    int m_tick = 0;
    QTimer m_ticker;

    PulseLabel* m_address;
    SignInTextField* m_field;
    SignInPillSlot* m_pillSlot;
    SignInPrimaryButton* m_signIn;
    QAbstractButton* m_resend;
    QAbstractButton* m_wrongEmail;
};
