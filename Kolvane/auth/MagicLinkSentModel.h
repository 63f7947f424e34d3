#pragma once

#include "auth/AuthRoute.h"
#include "platform/OwnedTask.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <exception>
#include <optional>

class AuthCoordinator;
class Clock;

// The screen after a link was sent, without widgets: the six-character code
// the user types, the check of it and the resend of the email (each a
// coroutine against the coordinator), the failure each shows, and the
// 30-second countdown before a resend, read from the clock. A good code signs
// the user in; the app then leaves the sign-in screens by itself.
class MagicLinkSentModel : public QObject {
    Q_OBJECT

public:
    // The status under the code field.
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
    };

    MagicLinkSentModel(AuthCoordinator* auth, const Clock* clock, QString email,
                       QObject* parent = nullptr);

    Fields fields() const;
    QDateTime now() const;
    const QString& email() const { return m_email; }
    // The beats of the seconds ticker so far.
    int tick() const { return m_tick; }

    // What an edit of the code field does with the field's new text.
    void editCode(const QString& text);
    // Checks the entered code (a full one, once at a time).
    OwnedTask verify();
    // Sends the email again (once at a time).
    OwnedTask resend();
    // Back to the email entry screen.
    void wrongEmail();
    // The seconds ticker runs while the screen shows.
    void setTicking(bool ticking);
    // One beat of the ticker: the countdown moves on.
    void secondsTick();

signals:
    void codeChanged();
    void busyChanged();
    void pillChanged();
    // The countdown moved, or the time a resend is possible changed.
    void countdownChanged();
    // The user asked for another sign-in route.
    void routeRequested(std::optional<AuthRoute> route);

private:
    void setPill(std::optional<Pill> pill);

    AuthCoordinator* m_auth;
    const Clock* m_clock;
    QString m_email;
    QString m_rawCode;
    bool m_isVerifying = false;
    bool m_isResending = false;
    std::optional<Pill> m_pill;
    QDateTime m_resendAvailableAt;
    int m_tick = 0;
    QTimer m_ticker;
};
