/*
 * Lays out the password sign-in sheet and connects it to its model. Typing in either field and the
 * model's changed signal lead to applyDisplay(), which reads fields(), passes them through
 * derive() and hands the outcome to SignInForm. Submitting goes to the model with the texts as
 * typed. When the model reports signedIn, the sheet emits dismissRequested and leaves the closing
 * to its host.
 */
#include "auth/views/ReviewPasswordSignInSheet.h"

#include "auth/views/SignInForm.h"
#include "auth/views/SignInPill.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInTextField.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

ReviewPasswordSignInSheet::Display ReviewPasswordSignInSheet::derive(const Fields& fields) {
    return Display{
        !fields.isSubmitting,
        SignInTextField::borderColor(fields.focusedField == Field::email),
        SignInTextField::borderColor(fields.focusedField == Field::password),
        !fields.isSubmitting && canSubmit(fields.email, fields.password),
        fields.isSubmitting,
        fields.errorText,
    };
}

ReviewPasswordSignInSheet::ReviewPasswordSignInSheet(
    std::unique_ptr<ReviewPasswordSignInModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    // With no spacing of its own, the column has just the gaps added one by one below.
    column->setSpacing(0);
    column->addSpacing(24);
    auto* eyebrow = new PulseLabel(tr("REVIEW SIGN IN"));
    PulseEyebrow{PulseColor::PulseBlue}.apply(eyebrow);
    column->addWidget(eyebrow, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* title = new PulseLabel(tr("Sign in with email and password."));
    title->setFont(PulseFont::heavy17());
    title->setColor(PulseColor::PulseInk);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(20);

    m_email = SignInForm::emailField(tr("Email"));
    column->addWidget(m_email);
    column->addSpacing(12);
    m_password = new SignInTextField;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(tr("Password"));
    m_password->setAccessibleName(tr("Password"));
    column->addWidget(m_password);

    m_errorSlot = new SignInPillSlot;
    column->addWidget(m_errorSlot);
    column->addSpacing(14);

    m_button = new SignInPrimaryButton(tr("Sign in"));
    column->addWidget(m_button);
    // Takes up the spare height, so the content stays at the top of a taller sheet.
    column->addStretch(1);

    // textChanged also covers text set by code, so the button's state follows that as well as
    // typing.
    connect(m_email, &QLineEdit::textChanged, this, [this] { applyDisplay(); });
    connect(m_password, &QLineEdit::textChanged, this, [this] { applyDisplay(); });
    KeyboardPolicy::setOwnsReturn(m_email);
    // Return in the address moves on to the password; only Return there submits.
    connect(m_email, &QLineEdit::returnPressed, this,
            [this] { m_password->setFocus(Qt::TabFocusReason); });
    KeyboardPolicy::setOwnsReturn(m_password);
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_button, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(m_model.get(), &ReviewPasswordSignInModel::changed, this,
            &ReviewPasswordSignInSheet::applyDisplay);
    // Signal to signal: the sheet does nothing of its own on success.
    connect(m_model.get(), &ReviewPasswordSignInModel::signedIn, this,
            &ReviewPasswordSignInSheet::dismissRequested);
    Appearance::current().followColorScheme(this);
    // Gives the widgets their first state, with the button disabled as long as the fields are
    // empty.
    applyDisplay();
}

ReviewPasswordSignInSheet::~ReviewPasswordSignInSheet() = default;

ReviewPasswordSignInSheet::Fields ReviewPasswordSignInSheet::fields() const {
    // Stays empty when neither field has the focus, for example while the button has it.
    std::optional<Field> focused;
    if (m_email->hasFocus())
        focused = Field::email;
    else if (m_password->hasFocus())
        focused = Field::password;
    return {m_email->text(), m_password->text(), m_model->isSubmitting(), m_model->errorText(),
            focused};
}

void ReviewPasswordSignInSheet::applyDisplay() {
    const Display shown = display();
    // Both fields go in one list, so they are enabled and disabled together.
    SignInForm::show(
        {shown.fieldsEnabled, shown.buttonEnabled, shown.buttonShowsSpinner, shown.errorText},
        {m_email, m_password}, m_button, m_errorSlot);
}

void ReviewPasswordSignInSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Waits for the event loop, so the focus is set after the show event is done; with the field
    // as context, nothing runs if it is gone by then.
    QTimer::singleShot(0, m_email, [field = m_email] { field->setFocus(Qt::OtherFocusReason); });
}

void ReviewPasswordSignInSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A plain QWidget subclass has no background of this colour by itself, so it is filled here,
    // with the colour resolved at each paint.
    painter.fillRect(rect(), ThemedColor(PulseColor::PulseBg).resolve());
}

// Return in the password field gets here even with an empty address. The model then returns at
// once without a signal, so the sheet stays as it is and shows no new error.
OwnedTask ReviewPasswordSignInSheet::submit() {
    return m_model->submit(m_email->text(), m_password->text());
}
