/*
 * Draws a meal's title row by reducing the fields to display values and writing those into two
 * widgets made once. Both the constructor and setFields() end in apply(), which derives afresh
 * from the stored fields, so nothing derived is cached.
 */
#include "chat/tools/views/PlanMealHeader.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Each figure is clamped twice, from double to a 64-bit whole number and then to int. The braces
// fill by position (protein, fat, carbs, kcal), so swapped lines would still compile.
MacroFigures planMacroFigures(const ProposeMealPlanOutput::Macros& macros) {
    using ToolCardFigures::clampedInt;
    using ToolJson::clampedWholeNumber;
    return {clampedInt(clampedWholeNumber(macros.proteinG)),
            clampedInt(clampedWholeNumber(macros.fatG)),
            clampedInt(clampedWholeNumber(macros.carbsG)),
            clampedInt(clampedWholeNumber(macros.kcal))};
}

PlanMealHeader::Display PlanMealHeader::derive(const Fields& fields) {
    Display d;
    d.title = fields.title;
    if (fields.totals)
        d.totals = planMacroFigures(*fields.totals);
    return d;
}

PlanMealHeader::PlanMealHeader(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ToolCardSeparator(PulseColor::PulseLine, this));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 4);
    row->setSpacing(8);
    m_title = PulseLabel::label({}, PulseFont::heavy15(), PulseColor::PulseInk, this);
    row->addWidget(m_title, 0, Qt::AlignBottom);
    row->addStretch(1);
    m_totals = new MealMacroTotals({}, this);
    row->addWidget(m_totals, 0, Qt::AlignBottom);
    layout->addLayout(row);
    // Both widgets start empty and apply() uses both pointers, so it has to come last.
    apply();
}

void PlanMealHeader::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

void PlanMealHeader::apply() {
    const Display d = display();
    m_title->setText(d.title);
    // Without totals the view is hidden and keeps its previous figures until new ones arrive.
    m_totals->setVisible(d.totals.has_value());
    if (d.totals)
        m_totals->setFields(*d.totals);
}
