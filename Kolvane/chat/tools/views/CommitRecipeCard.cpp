/*
 * Shows a recipe that was added to the catalogue, as a title, one line of details and a row of
 * macros per 100 g. derive() does all formatting and number clamping and touches no widgets;
 * apply() copies its result into widgets made once by the constructor. The visible text and the
 * accessible label come from the same payload in the same pass, so a change to one usually needs a
 * matching change to the other.
 */
#include "chat/tools/views/CommitRecipeCard.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CommitRecipeCard::Display CommitRecipeCard::derive(const Fields& fields) {
    using ToolCardFigures::clampedInt;
    using ToolJson::clampedWholeNumber;
    const CommitRecipeOutput& recipe = fields.payload;
    // Computed once so that the details line and the accessible label give the same cooked weight.
    const qint64 cooked = clampedWholeNumber(recipe.cookedWeightG);
    Display d;
    d.eyebrow = tr("RECIPE ADDED");
    d.title = recipe.name;
    QStringList pieces;
    // Pieces without data are left out before joining, so no stray separator appears. 4
    // ingredients, 650 g and "Baked" give "4 ingredients · 650g cooked · Baked"; with a count of 0
    // and no method only "650g cooked" remains.
    if (recipe.ingredientCount >= 1)
        pieces.append(QStringLiteral("%1 ingredients").arg(recipe.ingredientCount));
    pieces.append(QStringLiteral("%1g cooked").arg(cooked));
    if (recipe.cookingMethod && !recipe.cookingMethod->isEmpty())
        pieces.append(*recipe.cookingMethod);
    d.details = pieces.join(QStringLiteral(" \u00B7 "));
    d.macrosLabel = tr("PER 100g");
    // The values are matched by position: protein, fat, carbs, then calories. The first three are
    // made whole numbers before being narrowed to int, while the calories are only narrowed.
    d.macros = {clampedInt(clampedWholeNumber(recipe.proteinG)),
                clampedInt(clampedWholeNumber(recipe.fatG)),
                clampedInt(clampedWholeNumber(recipe.carbsG)), clampedInt(recipe.kcalPer100g)};
    d.accessibleLabel = QStringLiteral("Recipe %1 added to catalog. %2 ingredients, %3 grams "
                                       "cooked. Per 100 grams: %4 kilocalories.")
                            .arg(recipe.name)
                            .arg(recipe.ingredientCount)
                            .arg(cooked)
                            .arg(recipe.kcalPer100g);
    return d;
}

CommitRecipeCard::CommitRecipeCard(Fields fields, QWidget* parent)
    : PayloadToolCard(std::move(fields), 8, PulseColor::PulseBg, parent) {
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseGood, this);
    content()->addWidget(m_eyebrow);
    content()->addWidget(ToolCardPieces::gap(8, this));
    m_title = new ToolCardText(PulseFont::heavy17(), PulseColor::PulseInk, 0, this);
    content()->addWidget(m_title);
    content()->addWidget(ToolCardPieces::gap(2, this));
    m_details = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInkMute, this);
    content()->addWidget(m_details);
    content()->addWidget(ToolCardPieces::gap(12, this));
    auto* row = new QHBoxLayout;
    m_macrosLabel = ToolCardPieces::eyebrow({}, PulseColor::PulseInkMute, this);
    row->addWidget(m_macrosLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_macros = new MealMacroTotals({}, this);
    row->addWidget(m_macros, 0, Qt::AlignVCenter);
    content()->addLayout(row);
    // The first drawing has to come last, because apply() writes to every widget created above.
    apply();
}

void CommitRecipeCard::apply() {
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    m_title->setText(d.title);
    m_details->setText(d.details);
    m_macrosLabel->setText(d.macrosLabel);
    m_macros->setFields(d.macros);
    setAccessibleName(d.accessibleLabel);
}
