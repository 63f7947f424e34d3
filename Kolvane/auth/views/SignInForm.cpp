/*
 * Builds the email field and applies one State to a form's widgets. The state is pushed out whole
 * on each call, so a caller changes the form by passing a new State.
 */
#include "auth/views/SignInForm.h"

#include "auth/views/SignInPillSlot.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInTextField.h"

SignInTextField* SignInForm::emailField(const QString& accessibleName) {
    // Created without a parent, so the caller has to give the field one, for instance by adding it
    // to a layout.
    auto* field = new SignInTextField;
    field->setPlaceholderText(QStringLiteral("name@example.com"));
    field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                               Qt::ImhNoPredictiveText);
    field->setAccessibleName(accessibleName);
    return field;
}

void SignInForm::show(const State& state, std::initializer_list<SignInTextField*> fields,
                      SignInPrimaryButton* button, SignInPillSlot* errorSlot) {
    for (SignInTextField* field : fields)
        field->setEnabled(state.fieldsEnabled);
    button->setEnabled(state.buttonEnabled);
    button->setBusy(state.buttonShowsSpinner);
    // The text is read only when there is one; without it the slot gets nullopt and hides.
    errorSlot->setPill(
        state.errorText
            ? std::optional<SignInPill::Fields>(
                  {*state.errorText, ThemedColor(PulseColor::PulseBad, 0.9), PulseColor::PulseInk})
            : std::nullopt);
}
