#pragma once

#include "auth/views/SignInPill.h"

#include <QWidget>

#include <optional>

// The place under a sign-in form where its status pill shows: 12 points below
// what stands above it, absent while there is nothing to say, and brought in
// with its entrance each time it comes back.
class SignInPillSlot : public QWidget {
    Q_OBJECT

public:
    explicit SignInPillSlot(QWidget* parent = nullptr);

    SignInPill* pill() const { return m_pill; }
    // Shows the pill with these fields, or hides the slot for none.
    void setPill(const std::optional<SignInPill::Fields>& fields);

private:
    SignInPill* m_pill;
};
