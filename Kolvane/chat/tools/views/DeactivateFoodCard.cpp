/*
 * Shows a fixed notice that a food was removed from the library. derive() ignores the fields, so
 * every drawing through apply() gives the same texts.
 */
#include "chat/tools/views/DeactivateFoodCard.h"

#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QVBoxLayout>

DeactivateFoodCard::Display DeactivateFoodCard::derive(const Fields&) {
    // Filled by position: eyebrow, line, accessible label. The label repeats the other two, so
    // change them together.
    return {tr("Food removed"), tr("Hidden from your library."),
            tr("Food removed. Hidden from your library.")};
}

DeactivateFoodCard::DeactivateFoodCard(Fields fields, QWidget* parent)
    : PayloadToolCard(std::move(fields), 14, PulseColor::PulseSurface, parent) {
    content()->setSpacing(4);
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseInkMute, this);
    content()->addWidget(m_eyebrow);
    m_line =
        new ToolCardText(PulseFont::makeSystem(13, QFont::Normal), PulseColor::PulseInk, 2, this);
    content()->addWidget(m_line);
    // Comes last because apply() writes to both widgets.
    apply();
}

void DeactivateFoodCard::apply() {
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    m_line->setText(d.line);
    setAccessibleName(d.accessibleLabel);
}
