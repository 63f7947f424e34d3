/*
 * Runs the check-your-email screen: it cleans the typed code, has the coordinator verify it or
 * send another link, and turns failures into the one pill on show. verify() and resend() follow
 * the same path: clear the pill, raise their busy flag, wait, apply the outcome, then lower the
 * flag. Each has its own flag, so one does not block the other. The resend wait is kept as a
 * moment in time, and the ticker merely prompts the screen to work out the remaining seconds
 * again.
 */
#include "auth/MagicLinkSentModel.h"

#include "auth/AuthCoordinator.h"
#include "auth/AuthError.h"
#include "net/APIError.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"

#include <cmath>

// Has 32 characters, without I, O, 0 and 1. sanitizedCode() drops those when typed and does not
// swap them for a lookalike.
const QString MagicLinkSentModel::codeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

QString MagicLinkSentModel::Pill::text() const {
    switch (kind) {
    case Case::attemptsLeft:
        return tr("Wrong code. %1 tries left.").arg(attemptsLeft);
    case Case::generic:
        return message;
    case Case::invalidated:
        return tr("Too many wrong codes. Request a new email.");
    case Case::expired:
        return tr("Link or code expired. Request a new one.");
    }
    return message;
}

// Counts only the characters it keeps, so separators and stray signs in pasted text use up no
// room: "ab-0c" becomes "ABC". This also lets the hyphen added by displayedCode() be read back
// without harm.
QString MagicLinkSentModel::sanitizedCode(const QString& text) {
    QString code;
    for (const QChar character : text.toUpper()) {
        if (code.size() == codeLength)
            break;
        if (codeAlphabet.contains(character))
            code.append(character);
    }
    return code;
}

QString MagicLinkSentModel::displayedCode(const QString& rawCode) {
    // The hyphen appears with the fourth character: "ABC" stays as it is, "ABCD" becomes "ABC-D".
    // A hyphen right after the third would come back each time the user deleted it.
    if (rawCode.size() < 4)
        return rawCode;
    return rawCode.left(3) + u'-' + rawCode.mid(3);
}

// The flag beside each pill tells verify() whether the code is used up. It is true for an expired,
// used or invalidated link or code, where typing again cannot help. A wrong code with tries left
// and a failed connection leave it false, so the typed code stays in the field.
MagicLinkSentModel::VerifyFailure MagicLinkSentModel::verifyFailure(const std::exception& error) {
    const QString signInFailed = tr("Couldn't sign you in. Try again.");
    if (const auto* auth = dynamic_cast<const AuthError*>(&error)) {
        if (auth->kind() == AuthError::Case::transport)
            return {Pill::generic(tr("Couldn't reach Kolvane. Check connection.")), false};
        return {Pill::generic(signInFailed), false};
    }
    const auto* api = dynamic_cast<const APIError*>(&error);
    if (!api)
        return {Pill::generic(signInFailed), false};
    switch (api->kind()) {
    case APIError::Case::emailCodeInvalid:
        return {Pill::tries(api->attemptsLeft()), false};
    case APIError::Case::emailMagicLinkInvalidToken:
    case APIError::Case::emailMagicLinkExpired:
    case APIError::Case::emailMagicLinkAlreadyUsed:
        return {Pill::expired(), true};
    case APIError::Case::emailCodeInvalidated:
        return {Pill::invalidated(), true};
    case APIError::Case::transport:
        return {Pill::generic(tr("Couldn't reach Kolvane. Check connection.")), false};
    case APIError::Case::rateLimited:
        return {Pill::generic(tr("Too many requests. Try again in a moment.")), false};
    default:
        return {Pill::generic(signInFailed), false};
    }
}

MagicLinkSentModel::Pill MagicLinkSentModel::resendFailure(const std::exception& error) {
    if (const auto* api = dynamic_cast<const APIError*>(&error)) {
        if (api->kind() == APIError::Case::transport)
            return Pill::generic(tr("Couldn't reach Kolvane. Check connection."));
        if (api->kind() == APIError::Case::rateLimited)
            return Pill::generic(tr("Too many requests. Try again in a moment."));
    }
    return Pill::generic(tr("Couldn't send. Try again."));
}

qint64 MagicLinkSentModel::secondsLeft(const QDateTime& now, const QDateTime& availableAt) {
    const qint64 ms = now.msecsTo(availableAt);
    // Rounded up so that the count stays above zero until the moment has come: 1 ms gives 1 and
    // 59001 ms gives 60. A moment already past is not held at zero: -1500 ms gives -1.
    return qint64(std::ceil(double(ms) / 1000.0));
}

MagicLinkSentModel::MagicLinkSentModel(AuthCoordinator* auth, const Clock* clock, QString email,
                                       QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_clock(clock)
    , m_email(std::move(email)) {
    // The first wait starts when the model is built. The ticker is only set up here; it runs once
    // setTicking(true) is called.
    m_resendAvailableAt = now().addSecs(resendDelaySeconds);
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &MagicLinkSentModel::secondsTick);
}

QDateTime MagicLinkSentModel::now() const {
    return m_clock->now();
}

MagicLinkSentModel::Fields MagicLinkSentModel::fields() const {
    return {m_email, m_rawCode, m_isVerifying, m_isResending, m_pill, m_resendAvailableAt};
}

void MagicLinkSentModel::setPill(std::optional<Pill> pill) {
    // Clearing a pill that is not there, as happens on most edits, sends no signal.
    if (m_pill == pill)
        return;
    m_pill = std::move(pill);
    emit pillChanged();
}

void MagicLinkSentModel::editCode(const QString& text) {
    m_rawCode = sanitizedCode(text);
    setPill(std::nullopt);
    // Always: the field shows the code as it should, whatever was typed.
    emit codeChanged();
    if (m_rawCode.size() == codeLength)
        Haptics::selectionChanged();
}

void MagicLinkSentModel::setTicking(bool ticking) {
    if (ticking)
        m_ticker.start();
    else
        m_ticker.stop();
}

// No time is subtracted here, so a late or skipped tick cannot shift the moment the wait ends.
void MagicLinkSentModel::secondsTick() {
    ++m_tick;
    emit countdownChanged();
}

void MagicLinkSentModel::wrongEmail() {
    emit routeRequested(AuthRoute::email());
}

OwnedTask MagicLinkSentModel::verify() {
    if (m_rawCode.size() != codeLength || m_isVerifying)
        co_return;
    setPill(std::nullopt);
    // Raised before the wait so that a second call made meanwhile returns at the check above.
    m_isVerifying = true;
    emit busyChanged();

    std::optional<VerifyFailure> failure;
    try {
        co_await m_auth->verifyCode(m_email, m_rawCode);
    } catch (const std::exception& error) {
        // Translated inside the handler, because the exception may not live beyond it.
        failure = verifyFailure(error);
    }
    if (!failure) {
        Haptics::notification(HapticNotificationType::success);
    } else {
        Haptics::notification(HapticNotificationType::error);
        if (failure->restartsCode) {
            // The used-up code is emptied and the wait ends now, so a new email can be asked for
            // at once. The field is cleared directly, and the pill is set only after this, since
            // editCode() would remove it.
            m_rawCode.clear();
            m_resendAvailableAt = now();
            emit codeChanged();
            emit countdownChanged();
        }
        setPill(failure->pill);
    }
    m_isVerifying = false;
    emit busyChanged();
}

OwnedTask MagicLinkSentModel::resend() {
    // Only a running resend stops another; the remaining wait is not looked at here.
    if (m_isResending)
        co_return;
    setPill(std::nullopt);
    m_isResending = true;
    emit busyChanged();

    std::optional<Pill> failure;
    try {
        co_await m_auth->sendMagicLink(m_email);
    } catch (const std::exception& error) {
        failure = resendFailure(error);
    }
    if (!failure) {
        // The new wait counts from the successful answer. After a failure the old moment stands,
        // so another try need not wait afresh.
        m_resendAvailableAt = now().addSecs(resendDelaySeconds);
        emit countdownChanged();
    } else {
        setPill(failure);
    }
    m_isResending = false;
    emit busyChanged();
}
