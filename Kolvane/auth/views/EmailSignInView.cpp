/*
 * Lays out the email entry screen and keeps its widgets in step with the text field and the model.
 * Typing and the model's changed signal both lead to applyDisplay(), which gathers the current
 * values in fields(), has derive() work out the look and hands the result to SignInForm. Return
 * and the button both start submit(), which passes the text to the model. The size class of the
 * column decides separately where the field sits.
 */
#include "auth/views/EmailSignInView.h"

#include "auth/views/SignInForm.h"
#include "auth/views/SignInPill.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInScreenColumn.h"
#include "auth/views/SignInTextField.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QTimer>
#include <QVBoxLayout>

// Depends on its argument alone. With a valid address and isSending true, the field and the button
// are both disabled and the spinner shows.
EmailSignInView::Display EmailSignInView::derive(const Fields& fields) {
    return Display{
        fields.horizontalSizeClass == UserInterfaceSizeClass::regular,
        !fields.isSending,
        SignInTextField::borderColor(fields.focused),
        !fields.isSending && isValidEmail(fields.email),
        fields.isSending,
        fields.errorText,
    };
}

EmailSignInView::EmailSignInView(std::unique_ptr<EmailSignInModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    SignInScreenColumn::addHeader(column, tr("EMAIL"), tr("What's your email?"));
    column->addSpacing(16);
    column->addWidget(
        SignInScreenColumn::centredLabel(tr("We'll send you a link and a sign in code."),
                                         PulseFont::regular17(), PulseColor::PulseInkSoft));
    m_fieldGap = new QSpacerItem(0, regularFieldGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(m_fieldGap);

    m_field = SignInForm::emailField(tr("Email"));
    column->addWidget(m_field);

    m_errorSlot = new SignInPillSlot;
    column->addWidget(m_errorSlot);
    column->addSpacing(14);

    m_button = new SignInPrimaryButton(tr("Send magic link"));
    column->addWidget(m_button);
    column->addSpacing(32);

    m_column = new SignInScreenColumn(content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_column);
    connect(m_column, &SignInScreenColumn::sizeClassChanged, this,
            &EmailSignInView::applySizeClass);
    // Applies the class the column has now, as the signal reports only later changes.
    applySizeClass(m_column->sizeClass());

    connect(m_field, &QLineEdit::textChanged, this, [this] { applyDisplay(); });
    KeyboardPolicy::setOwnsReturn(m_field);
    // Return works even while the button is disabled, so the view itself does not keep an invalid
    // address from reaching the model.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_button, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(m_model.get(), &EmailSignInModel::changed, this, &EmailSignInView::applyDisplay);
    applyDisplay();
}

EmailSignInView::~EmailSignInView() = default;

void EmailSignInView::applySizeClass(UserInterfaceSizeClass sizeClass) {
    // Regular: the field follows the subtitle. Compact: the free height goes
    // above the field, so field and button sit at the bottom.
    const bool regular = sizeClass == UserInterfaceSizeClass::regular;
    // The spacer is changed in place, so the widgets below it keep their positions in the layout.
    m_fieldGap->changeSize(0, regular ? regularFieldGap : 0, QSizePolicy::Minimum,
                           regular ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    m_column->setFillsHeight(!regular);
    // A layout does not notice changeSize() on a spacer it already holds; without this it would go
    // on using the old size.
    if (QLayout* layout = m_column->content()->layout())
        layout->invalidate();
}

EmailSignInView::Fields EmailSignInView::fields() const {
    return {m_field->text(), m_model->isSending(), m_model->errorText(), m_field->hasFocus(),
            m_column->sizeClass()};
}

void EmailSignInView::applyDisplay() {
    const Display shown = display();
    SignInForm::show(
        {shown.fieldEnabled, shown.buttonEnabled, shown.buttonShowsSpinner, shown.errorText},
        {m_field}, m_button, m_errorSlot);
}

// The zero timer sets the focus once control is back in the event loop, after the show event is
// done. With the field as its context, the call is dropped if the field is destroyed first.
void EmailSignInView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The keyboard goes to the field as soon as the screen shows.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

QCoro::Task<> EmailSignInView::submit() {
    return m_model->submit(m_field->text());
}
