/*
 * Wraps one pill in a widget with a top margin, so hiding the slot takes the gap away together
 * with the pill.
 */
#include "auth/views/SignInPillSlot.h"

#include <QVBoxLayout>

SignInPillSlot::SignInPillSlot(QWidget* parent)
    : QWidget(parent)
    , m_pill(new SignInPill({})) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->addWidget(m_pill);
    hide();
}

void SignInPillSlot::setPill(const std::optional<SignInPill::Fields>& fields) {
    if (!fields) {
        hide();
        return;
    }
    // Taken before show() clears it. A pill already on screen just changes its fields, without a
    // second entrance.
    const bool wasHidden = isHidden();
    m_pill->setFields(*fields);
    show();
    if (wasHidden)
        m_pill->appear();
}
