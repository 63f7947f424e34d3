/*
 * Builds the day type card in two stages: derive turns the payload and an optional day record into
 * plain texts and figures, and apply writes these into the widgets. The constructor creates each
 * widget once, without content, and ends with a first apply; after that, apply changes only texts,
 * figures and visibility. The stages meet in display, which asks for the day record anew, so no
 * derived text is kept between calls.
 */
#include "chat/tools/views/SetDayTypeCard.h"

#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SetDayTypeCard::Display SetDayTypeCard::derive(const SetDayTypeOutput& payload,
                                               const std::optional<DayState>& state) {
    using ToolCardFigures::clampedInt;
    using ToolCardFigures::whole;

    // Points into the record's own list, which outlives this call; the strings taken from it are
    // copied into the result. It stays null without a record or a matching id, and the fallbacks
    // below test for that.
    const DayAvailableTargetType* matched = nullptr;
    if (state) {
        for (const DayAvailableTargetType& type : state->availableTargetTypes) {
            if (type.id == payload.targetTypeId) {
                matched = &type;
                break;
            }
        }
    }

    Display d;
    d.header = tr("DAY TYPE") + QStringLiteral(" \u00B7 ") + payload.localDate;
    // An empty name in the payload counts as missing. The record's name comes next, and the fixed
    // text only when no type matched.
    if (payload.targetTypeName && !payload.targetTypeName->isEmpty())
        d.typeName = *payload.targetTypeName;
    else if (matched)
        d.typeName = matched->name;
    else
        d.typeName = QStringLiteral("Day type updated");
    if (matched && !matched->description.isEmpty())
        d.description = matched->description;

    // The day record's targets stand in only for the same day and type.
    std::optional<DayMacros> macros = payload.macros;
    // The payload's macros win as a whole and are not merged with the record's. Both comparisons
    // matter: a record for another day, or with another type active, would put the wrong targets
    // under this heading.
    if (!macros && state && state->date && *state->date == payload.localDate &&
        state->activeTargetType && state->activeTargetType->id == payload.targetTypeId)
        macros = state->targets;
    // A single missing figure counts as 0, so macros with only 150 g of protein give 150, 0, 0 and
    // 0. With no macros at all the field stays unset and apply hides the block.
    if (macros) {
        d.macros = MealMacroTotals::Fields{clampedInt(whole(macros->proteinG.value_or(0))),
                                           clampedInt(whole(macros->fatG.value_or(0))),
                                           clampedInt(whole(macros->carbsG.value_or(0))),
                                           clampedInt(macros->kcal.value_or(0))};
    }

    d.accessibleLabel = QStringLiteral("Day type set to ") + d.typeName + QStringLiteral(" for ") +
                        payload.localDate + QLatin1Char('.');
    // The spoken grams skip clampedInt, which only the totals widget needs.
    if (macros) {
        d.accessibleLabel += QStringLiteral(" %1 grams protein, %2 grams fat, %3 grams carbs, %4 "
                                            "kilocalories.")
                                 .arg(whole(macros->proteinG.value_or(0)))
                                 .arg(whole(macros->fatG.value_or(0)))
                                 .arg(whole(macros->carbsG.value_or(0)))
                                 .arg(macros->kcal.value_or(0));
    }
    return d;
}

SetDayTypeCard::SetDayTypeCard(Fields fields, std::unique_ptr<DayStateCardModel> model,
                               QWidget* parent)
    : DayStatePayloadCard(std::move(fields), std::move(model), 8, PulseColor::PulseBg, parent) {
    m_header = ToolCardPieces::eyebrow({}, PulseColor::PulseBlue, this);
    content()->addWidget(m_header);
    content()->addSpacing(8);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // The check mark stands by the first line of the name, however many it takes.
    auto* mark = new QVBoxLayout;
    mark->setContentsMargins(0, 5, 0, 0);
    mark->addWidget(
        new ToolCardSymbol(ToolCardSymbol::Shape::checkmark, 13, PulseColor::PulseBlue, this));
    mark->addStretch(1);
    nameRow->addLayout(mark);
    m_name = new ToolCardText(PulseFont::heavy17(), PulseColor::PulseInk, 0, this);
    nameRow->addWidget(m_name, 1);
    content()->addLayout(nameRow);

    // A widget instead of layout spacing, so that apply can hide the gap together with the text
    // below it.
    m_descriptionGap = ToolCardPieces::gap(4, this);
    content()->addWidget(m_descriptionGap);
    m_description = new ToolCardText(PulseFont::regular14(), PulseColor::PulseInkSoft, 0, this);
    content()->addWidget(m_description);

    m_macrosGap = ToolCardPieces::gap(12, this);
    content()->addWidget(m_macrosGap);
    m_macros = new MealMacroTotals({}, this);
    content()->addWidget(m_macros, 0, Qt::AlignLeft);

    // Must come last, since apply writes to all the widgets created above.
    apply();
}

SetDayTypeCard::Display SetDayTypeCard::display() const {
    return derive(fields().payload, dayState());
}

void SetDayTypeCard::apply() {
    const Display d = display();
    m_header->setText(d.header);
    m_name->setText(d.typeName);
    m_descriptionGap->setVisible(d.description.has_value());
    m_description->setVisible(d.description.has_value());
    m_description->setText(d.description.value_or(QString()));
    m_macrosGap->setVisible(d.macros.has_value());
    m_macros->setVisible(d.macros.has_value());
    if (d.macros)
        m_macros->setFields(*d.macros);
    setAccessibleName(d.accessibleLabel);
}
