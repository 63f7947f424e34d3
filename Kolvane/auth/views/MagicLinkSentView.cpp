#include "auth/views/MagicLinkSentView.h"

#include "auth/AuthCoordinator.h"
#include "auth/AuthError.h"
#include "auth/views/SignInPill.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInScreenColumn.h"
#include "auth/views/SignInTextField.h"
#include "net/APIError.h"
#include "platform/Haptics.h"
#include "ui/ActivitySpinner.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A full-width row of the column that acts as a button: its text, and a
// spinner before it while it is busy.
class RowButton : public QAbstractButton {
public:
    RowButton(int verticalPadding, bool withSpinner, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_verticalPadding(verticalPadding) {
        setFont(PulseFont::regular14());
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (withSpinner) {
            m_spinner = new ActivitySpinner(PulseColor::PulseInkSoft, 0.7, this);
            m_spinner->hide();
        }
        Appearance::current().followColorScheme(this);
    }

    void setLook(const QString& text, const ThemedColor& color, bool busy) {
        setText(text);
        setAccessibleName(text);
        m_color = color;
        if (m_spinner)
            m_spinner->setVisible(busy);
        layoutSpinner();
        update();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 40, metrics.height() + 2 * m_verticalPadding};
    }

protected:
    void resizeEvent(QResizeEvent*) override { layoutSpinner(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(m_color.opacity(isDown() ? 0.6 : 1.0).resolve());
        painter.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    static constexpr int spacing = 8;

    // The spinner (when shown) and the text, centred together.
    QRect textRect() const {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        const bool spinning = m_spinner && !m_spinner->isHidden();
        const int spinnerWidth = spinning ? m_spinner->sizeHint().width() + spacing : 0;
        const int left = (width() - textWidth - spinnerWidth) / 2 + spinnerWidth;
        return {left, 0, textWidth + 1, height()};
    }

    void layoutSpinner() {
        if (!m_spinner)
            return;
        const QSize side = m_spinner->sizeHint();
        const QRect text = textRect();
        m_spinner->setGeometry(QRect(
            QPoint(text.left() - spacing - side.width(), (height() - side.height()) / 2), side));
    }

    int m_verticalPadding;
    ThemedColor m_color = PulseColor::PulseBlue;
    ActivitySpinner* m_spinner = nullptr;
};

} // namespace

const QString MagicLinkSentView::codeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

// --- Pill --------------------------------------------------------------------

QString MagicLinkSentView::Pill::text() const {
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

ThemedColor MagicLinkSentView::Pill::fill() const {
    return ThemedColor(kind == Case::attemptsLeft ? PulseColor::PulseWarn : PulseColor::PulseBad,
                       0.95);
}

ThemedColor MagicLinkSentView::Pill::textColor() const {
    switch (kind) {
    case Case::attemptsLeft:
    case Case::generic:
        return PulseColor::PulseInk;
    case Case::invalidated:
    case Case::expired:
        return ThemedColor::white();
    }
    return PulseColor::PulseInk;
}

// --- Code entry --------------------------------------------------------------

QString MagicLinkSentView::sanitizedCode(const QString& text) {
    QString code;
    for (const QChar character : text.toUpper()) {
        if (code.size() == codeLength)
            break;
        if (codeAlphabet.contains(character))
            code.append(character);
    }
    return code;
}

QString MagicLinkSentView::displayedCode(const QString& rawCode) {
    if (rawCode.size() < 4)
        return rawCode;
    return rawCode.left(3) + u'-' + rawCode.mid(3);
}

MagicLinkSentView::VerifyFailure MagicLinkSentView::verifyFailure(const std::exception& error) {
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

MagicLinkSentView::Pill MagicLinkSentView::resendFailure(const std::exception& error) {
    if (const auto* api = dynamic_cast<const APIError*>(&error)) {
        if (api->kind() == APIError::Case::transport)
            return Pill::generic(tr("Couldn't reach Kolvane. Check connection."));
        if (api->kind() == APIError::Case::rateLimited)
            return Pill::generic(tr("Too many requests. Try again in a moment."));
    }
    return Pill::generic(tr("Couldn't send. Try again."));
}

qint64 MagicLinkSentView::secondsLeft(const QDateTime& now, const QDateTime& availableAt) {
    const qint64 ms = now.msecsTo(availableAt);
    return qint64(std::ceil(double(ms) / 1000.0));
}

MagicLinkSentView::Display MagicLinkSentView::derive(const Fields& fields, const QDateTime& now) {
    const qint64 left = secondsLeft(now, fields.resendAvailableAt);
    const bool canResend = left <= 0 && !fields.isResending;
    return Display{
        displayedCode(fields.rawCode),
        !fields.isVerifying,
        SignInTextField::borderColor(fields.focused),
        !fields.isVerifying && fields.rawCode.size() == codeLength,
        fields.isVerifying,
        fields.pill,
        canResend,
        fields.isResending,
        canResend ? tr("Resend link")
                  : tr("Resend link \u00b7 %1 s").arg(std::max<qint64>(left, 0)),
        canResend ? ThemedColor(PulseColor::PulseBlue) : ThemedColor(PulseColor::PulseInkQuiet),
    };
}

// --- Widget ------------------------------------------------------------------

MagicLinkSentView::MagicLinkSentView(AuthCoordinator* auth, QString email, RouteSetter setRoute,
                                     Clock clock, QWidget* parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_email(std::move(email))
    , m_setRoute(std::move(setRoute))
    , m_clock(std::move(clock)) {
    m_resendAvailableAt = now().addSecs(resendDelaySeconds);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    SignInScreenColumn::addHeader(column, tr("CHECK YOUR EMAIL"), tr("We sent a link and a code"));
    column->addSpacing(14);
    m_address = SignInScreenColumn::centredLabel(QString(), PulseFont::regular14(),
                                                 PulseColor::PulseInkSoft);
    m_address->setTextFormat(Qt::RichText);
    applyAddressLine();
    Appearance::current().followColorScheme(m_address, [this] { applyAddressLine(); });
    column->addWidget(m_address);
    column->addSpacing(4);
    column->addWidget(SignInScreenColumn::centredLabel(
        tr("Enter the code below to sign in."), PulseFont::regular14(), PulseColor::PulseInkSoft));
    column->addSpacing(24);

    m_field = new SignInTextField;
    QFont codeFont = PulseFont::makeSystemVariant(18, QFont::Bold, PulseFont::Variant::monospaced);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_field->setFont(codeFont);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setPlaceholderText(QStringLiteral("ABC-XYZ"));
    m_field->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText |
                                 Qt::ImhLatinOnly);
    m_field->setAccessibleName(tr("Sign in code"));
    m_field->setAccessibleDescription(tr("Enter the 6 character code from the email."));
    column->addWidget(m_field);

    m_pillSlot = new SignInPillSlot;
    column->addWidget(m_pillSlot);
    column->addSpacing(16);

    m_signIn = new SignInPrimaryButton(tr("Sign in"));
    column->addWidget(m_signIn);
    column->addSpacing(14);

    m_resend = new RowButton(12, true);
    column->addWidget(m_resend);
    column->addSpacing(8);
    auto* wrong = new RowButton(8, false);
    wrong->setLook(tr("Wrong email?"), PulseColor::PulseInkMute, false);
    m_wrongEmail = wrong;
    column->addWidget(m_wrongEmail);
    column->addSpacing(32);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SignInScreenColumn(content, this));

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { editCode(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { verify(); });
    connect(m_signIn, &QAbstractButton::clicked, this, [this] { verify(); });
    connect(m_resend, &QAbstractButton::clicked, this, [this] { resend(); });
    connect(m_wrongEmail, &QAbstractButton::clicked, this, [this] { wrongEmail(); });

    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, [this] { secondsTick(); });
    applyDisplay();
}

QDateTime MagicLinkSentView::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

MagicLinkSentView::Fields MagicLinkSentView::fields() const {
    return {m_email, m_rawCode,           m_isVerifying,      m_isResending,
            m_pill,  m_resendAvailableAt, m_field->hasFocus()};
}

void MagicLinkSentView::applyAddressLine() {
    // The address is shown verbatim: as text, never as markup.
    const QString ink = ThemedColor(PulseColor::PulseInk).resolve().name();
    m_address->setText(
        tr("Sent to ").toHtmlEscaped() +
        QStringLiteral("<b style=\"color:%1\">%2</b>").arg(ink, m_email.toHtmlEscaped()) +
        tr(".").toHtmlEscaped());
}

void MagicLinkSentView::applyDisplay() {
    const Display shown = display();
    if (m_field->text() != shown.codeText)
        m_field->setText(shown.codeText);
    m_field->setEnabled(shown.fieldEnabled);
    m_signIn->setEnabled(shown.signInEnabled);
    m_signIn->setBusy(shown.signInShowsSpinner);
    static_cast<RowButton*>(m_resend)->setLook(shown.resendLabel, shown.resendColor,
                                               shown.resendShowsSpinner);
    m_resend->setEnabled(shown.canResend);
    m_pillSlot->setPill(shown.pill
                            ? std::optional<SignInPill::Fields>(
                                  {shown.pill->text(), shown.pill->fill(), shown.pill->textColor()})
                            : std::nullopt);
}

void MagicLinkSentView::editCode(const QString& text) {
    m_rawCode = sanitizedCode(text);
    m_pill.reset();
    applyDisplay();
    if (m_rawCode.size() == codeLength)
        Haptics::selectionChanged();
}

void MagicLinkSentView::secondsTick() {
    ++m_tick;
    applyDisplay();
}

void MagicLinkSentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_ticker.start();
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

void MagicLinkSentView::hideEvent(QHideEvent* event) {
    m_ticker.stop();
    QWidget::hideEvent(event);
}

void MagicLinkSentView::wrongEmail() {
    if (m_setRoute)
        m_setRoute(AuthRoute::email());
}

OwnedTask MagicLinkSentView::verify() {
    if (m_rawCode.size() != codeLength || m_isVerifying)
        co_return;
    m_pill.reset();
    m_isVerifying = true;
    applyDisplay();

    std::optional<VerifyFailure> failure;
    try {
        co_await m_auth->verifyCode(m_email, m_rawCode);
    } catch (const std::exception& error) {
        failure = verifyFailure(error);
    }
    if (!failure) {
        Haptics::notification(HapticNotificationType::success);
    } else {
        Haptics::notification(HapticNotificationType::error);
        m_pill = failure->pill;
        if (failure->restartsCode) {
            m_rawCode.clear();
            m_resendAvailableAt = now();
        }
    }
    m_isVerifying = false;
    applyDisplay();
}

OwnedTask MagicLinkSentView::resend() {
    if (m_isResending)
        co_return;
    m_pill.reset();
    m_isResending = true;
    applyDisplay();

    std::optional<Pill> failure;
    try {
        co_await m_auth->sendMagicLink(m_email);
    } catch (const std::exception& error) {
        failure = resendFailure(error);
    }
    if (!failure)
        m_resendAvailableAt = now().addSecs(resendDelaySeconds);
    else
        m_pill = failure;
    m_isResending = false;
    applyDisplay();
}
