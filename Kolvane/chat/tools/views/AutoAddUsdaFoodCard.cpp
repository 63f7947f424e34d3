/*
 * Shows a USDA food as three lines of text whose wording depends on whether it was added or still
 * awaits confirmation. derive() works out all wording and the eyebrow's colour from the fields,
 * and apply() copies the result into labels the constructor made once.
 */
#include "chat/tools/views/AutoAddUsdaFoodCard.h"

#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QVBoxLayout>

AutoAddUsdaFoodCard::Display AutoAddUsdaFoodCard::derive(const Fields& fields) {
    const AutoAddUsdaFoodOutput& food = fields.payload;
    // Any status other than added gets the confirm wording.
    const bool added = food.status == AutoAddUsdaFoodOutput::Status::added;
    // An absent term and an empty one are treated alike, so the subtitle never quotes an empty
    // pair of marks.
    const QString term = food.userTerm.value_or(QString());
    Display d;
    d.eyebrow = added ? QStringLiteral("ADDED FROM USDA") : QStringLiteral("USDA \u00B7 CONFIRM");
    d.eyebrowColor = added ? PulseColor::PulseGood : PulseColor::PulseWarn;
    d.name = food.name;
    if (added)
        d.subtitle =
            term.isEmpty() ? tr("Ready to log.") : tr("Ready to log for \"%1\".").arg(term);
    else
        d.subtitle = term.isEmpty() ? tr("Use this USDA match?")
                                    : tr("Use this USDA match for \"%1\"?").arg(term);
    d.accessibleLabel =
        added ? QStringLiteral("Added %1 from USDA to the catalog, ready to log.").arg(food.name)
              : QStringLiteral("USDA suggested %1. Confirm before adding.").arg(food.name);
    return d;
}

AutoAddUsdaFoodCard::AutoAddUsdaFoodCard(Fields fields, QWidget* parent)
    : PayloadToolCard(std::move(fields), 8, PulseColor::PulseBg, parent) {
    content()->setSpacing(8);
    // Text and colour here are only starting values; apply() sets both.
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseGood, this);
    content()->addWidget(m_eyebrow);
    m_name = new ToolCardText(PulseFont::heavy17(), PulseColor::PulseInk, 0, this);
    content()->addWidget(m_name);
    m_subtitle = new ToolCardText(PulseFont::regular14(), PulseColor::PulseInkMute, 0, this);
    content()->addWidget(m_subtitle);
    // Comes last because apply() writes to all three labels.
    apply();
}

void AutoAddUsdaFoodCard::apply() {
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    m_eyebrow->setColor(d.eyebrowColor);
    m_name->setText(d.name);
    m_subtitle->setText(d.subtitle);
    setAccessibleName(d.accessibleLabel);
}
