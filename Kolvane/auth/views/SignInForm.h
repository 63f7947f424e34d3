#pragma once

#include <QString>

#include <initializer_list>
#include <optional>

class SignInPillSlot;
class SignInPrimaryButton;
class SignInTextField;

// The pieces the sign-in forms share: the address field and how a form's
// fields, button and error pill follow its state.
namespace SignInForm {

// A field for an email address (no capitals, no predictions), read out by
// assistive technology as `accessibleName`.
SignInTextField* emailField(const QString& accessibleName);

// What a form shows: whether its fields take input, whether its button can
// be pressed and spins, and the error, if any, in a red pill.
struct State {
    bool fieldsEnabled;
    bool buttonEnabled;
    bool buttonShowsSpinner;
    std::optional<QString> errorText;
};

void show(const State& state, std::initializer_list<SignInTextField*> fields,
          SignInPrimaryButton* button, SignInPillSlot* errorSlot);

} // namespace SignInForm
