/*
 * Shows a proposed recipe as a read-only preview card. Data goes one way: derive() turns the
 * payload into a Display of ready texts, colours and rounded figures, and apply() copies that into
 * widgets the constructor has created once. Only the ingredient rows are deleted and rebuilt on
 * each apply(). The card keeps no state beyond the payload, so applying the same fields again
 * gives the same result.
 */
#include "chat/tools/views/ProposeRecipeCard.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/CardSymbol.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/MacroPills.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QFont monoBold(qreal size) {
    return PulseFont::makeSystemVariant(size, QFont::Bold, PulseFont::Variant::monospaced);
}

} // namespace

// Static and free of widgets, so the texts and figures can be checked from a payload alone.
ProposeRecipeCard::Display ProposeRecipeCard::derive(const Fields& fields) {
    using ToolCardFigures::clampedInt;
    using ToolJson::clampedWholeNumber;
    const ProposeRecipeOutput& recipe = fields.payload;
    Display d;
    d.eyebrow = tr("RECIPE PREVIEW");
    QString grade;
    // Each grade sets three things together: the short badge, its colour, and the lower-case word
    // for the spoken label. There is no default branch, so a grade added to the enum needs its own
    // case here; otherwise badge and spoken grade stay empty.
    switch (recipe.confidence) {
    case ProposeRecipeOutput::Confidence::high:
        d.badge = QStringLiteral("HIGH");
        d.badgeColor = PulseColor::PulseGood;
        grade = QStringLiteral("high");
        break;
    case ProposeRecipeOutput::Confidence::medium:
        d.badge = QStringLiteral("MED");
        d.badgeColor = PulseColor::PulseBlue;
        grade = QStringLiteral("medium");
        break;
    case ProposeRecipeOutput::Confidence::low:
        d.badge = QStringLiteral("LOW");
        d.badgeColor = PulseColor::PulseWarn;
        grade = QStringLiteral("low");
        break;
    }
    d.title = recipe.name;
    // The tilde marks an estimated weight and disappears once the user has given one. A weight of
    // 812.4 with the method "baked" gives "~812g cooked · baked", or "812g cooked (your weight) ·
    // baked" when overridden.
    const qint64 weight = clampedWholeNumber(recipe.estimatedCookedWeightG);
    QStringList parts{recipe.cookedWeightOverridden
                          ? QStringLiteral("%1g cooked (your weight)").arg(weight)
                          : QStringLiteral("~%1g cooked").arg(weight)};
    // A missing and an empty method are treated alike; otherwise the join would leave a dangling
    // dot at the end of the line.
    if (recipe.cookingMethod && !recipe.cookingMethod->isEmpty())
        parts.append(*recipe.cookingMethod);
    d.cookedLine = parts.join(QStringLiteral(" \u00B7 "));
    for (qsizetype i = 0; i < recipe.perIngredient.size(); ++i) {
        const auto& ingredient = recipe.perIngredient[i];
        d.rows.append({QStringLiteral("%1#%2").arg(ingredient.id).arg(i),
                       tr("%1g").arg(clampedWholeNumber(ingredient.amountG)), ingredient.foodName,
                       QString::number(ingredient.kcal)});
    }
    d.totalLabel = tr("TOTAL");
    // The positions mean protein, fat, carbs, kilocalories. The gram values are made whole before
    // they are narrowed to int; the kilocalories are only narrowed.
    d.total = {clampedInt(clampedWholeNumber(recipe.proteinTotalG)),
               clampedInt(clampedWholeNumber(recipe.fatTotalG)),
               clampedInt(clampedWholeNumber(recipe.carbsTotalG)), clampedInt(recipe.kcalTotal)};
    d.per100gLabel = tr("PER 100g");
    d.per100g = {clampedInt(clampedWholeNumber(recipe.proteinPer100g)),
                 clampedInt(clampedWholeNumber(recipe.fatPer100g)),
                 clampedInt(clampedWholeNumber(recipe.carbsPer100g)),
                 clampedInt(recipe.kcalPer100g)};
    // One warning at most: unresolved ingredients win over thin micronutrient coverage, even if
    // both apply. With three unresolved the text starts "3 ingredients not in catalog";
    // partialData counts only when none are.
    if (recipe.unresolvedCount >= 1) {
        d.warning = QString::number(recipe.unresolvedCount) +
                    QStringLiteral(" ingredients not in catalog \u2014 numbers may be partial.");
    } else if (recipe.partialData) {
        d.warning = QStringLiteral("Some micros under-covered \u2014 numbers may be partial.");
    }
    d.accessibleLabel = QStringLiteral("Recipe preview for ") + recipe.name + QStringLiteral(". ") +
                        QString::number(recipe.perIngredient.size()) +
                        QStringLiteral(" ingredients, total ") + QString::number(recipe.kcalTotal) +
                        QStringLiteral(" kilocalories. Confidence ") + grade + QStringLiteral(".");
    return d;
}

// The distances between blocks differ, so they are inserted as gap widgets: 8 under the header, 2
// under the title, 8 on both sides of the separator and 4 between the two macro lines.
ProposeRecipeCard::ProposeRecipeCard(Fields fields, QWidget* parent)
    : PayloadToolCard(std::move(fields), 8, PulseColor::PulseBg, parent) {
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseBlue, this);
    header->addWidget(m_eyebrow, 0, Qt::AlignVCenter);
    // Takes up the free width and so holds the badge at the trailing edge.
    header->addStretch(1);
    QFont badgeFont = monoBold(9);
    badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    m_badge = new OutlinedBadge(badgeFont, this);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    content()->addLayout(header);
    content()->addWidget(ToolCardPieces::gap(8, this));
    m_title = new ToolCardText(PulseFont::heavy17(), PulseColor::PulseInk, 0, this);
    content()->addWidget(m_title);
    content()->addWidget(ToolCardPieces::gap(2, this));
    m_cooked = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInkMute, this);
    // The line can contain the payload's cooking method. Plain text makes markup characters in it
    // show as typed instead of being read as rich text.
    m_cooked->setTextFormat(Qt::PlainText);
    content()->addWidget(m_cooked);
    m_rowsHost = new QWidget(this);
    m_rows = new QVBoxLayout(m_rowsHost);
    // The 12 points above the rows are a margin of the host, so they vanish with it when a recipe
    // has no ingredients.
    m_rows->setContentsMargins(0, 12, 0, 0);
    m_rows->setSpacing(0);
    content()->addWidget(m_rowsHost);
    content()->addWidget(ToolCardPieces::gap(8, this));
    content()->addWidget(new ToolCardSeparator(PulseColor::PulseLine, this));
    content()->addWidget(ToolCardPieces::gap(8, this));

    auto* total = new QHBoxLayout;
    m_totalLabel = ToolCardPieces::eyebrow({}, PulseColor::PulseInkMute, this);
    total->addWidget(m_totalLabel, 0, Qt::AlignVCenter);
    total->addStretch(1);
    m_total = new MealMacroTotals({}, this);
    total->addWidget(m_total, 0, Qt::AlignVCenter);
    content()->addLayout(total);
    content()->addWidget(ToolCardPieces::gap(4, this));
    auto* per100g = new QHBoxLayout;
    m_per100gLabel = ToolCardPieces::eyebrow({}, PulseColor::PulseInkMute, this);
    per100g->addWidget(m_per100gLabel, 0, Qt::AlignVCenter);
    per100g->addStretch(1);
    // The zeros are placeholders until apply() at the end of this constructor sets the real
    // figures.
    m_per100g = new MacroPills({0, 0, 0, 0, true}, this);
    per100g->addWidget(m_per100g, 0, Qt::AlignVCenter);
    content()->addLayout(per100g);

    m_warningRow = new QWidget(this);
    auto* warning = new QHBoxLayout(m_warningRow);
    // The space above the warning belongs to its row as well, so a card without a warning ends
    // right after the macros.
    warning->setContentsMargins(0, 8, 0, 0);
    warning->setSpacing(4);
    warning->addWidget(new CardSymbol(QStringLiteral("exclamationmark.circle"), 11,
                                      PulseColor::PulseWarn, m_warningRow),
                       0, Qt::AlignVCenter);
    m_warning = PulseLabel::label({}, monoBold(10), PulseColor::PulseWarn, m_warningRow);
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setWordWrap(true);
    warning->addWidget(m_warning, 1, Qt::AlignVCenter);
    content()->addWidget(m_warningRow);
    apply();
}

// Overwrites every text and figure from a fresh Display, so nothing of an earlier payload remains.
void ProposeRecipeCard::apply() {
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    m_badge->setText(d.badge, d.badgeColor);
    m_title->setText(d.title);
    m_cooked->setText(d.cookedLine);
    // Deletes the old rows and separators at once. The layout gives up only its items, so each
    // widget has to be deleted as well.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < d.rows.size(); ++i) {
        const Row& row = d.rows[i];
        auto* line = new QWidget(m_rowsHost);
        // The key includes the position, so each row widget has a distinct object name even when
        // an ingredient id repeats.
        line->setObjectName(row.key);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(8);
        auto* amount = PulseLabel::label(row.amount, monoBold(12), PulseColor::PulseInkMute, line);
        // Keeps the ingredient names aligned in one column, whatever the amount's length.
        amount->setFixedWidth(42);
        layout->addWidget(amount, 0, Qt::AlignVCenter);
        auto* name = new ToolCardText(PulseFont::makeSystem(13, QFont::Normal),
                                      PulseColor::PulseInk, 1, line);
        name->setText(row.name);
        layout->addWidget(name, 1, Qt::AlignVCenter);
        layout->addWidget(PulseLabel::label(row.kcal, monoBold(12), PulseColor::PulseInk, line), 0,
                          Qt::AlignVCenter);
        m_rows->addWidget(line);
        // No separator follows the last row; the card's own separator comes below it.
        if (i + 1 < d.rows.size())
            m_rows->addWidget(new ToolCardSeparator(PulseColor::PulseLineSoft, m_rowsHost));
    }
    m_rowsHost->setVisible(!d.rows.isEmpty());
    m_totalLabel->setText(d.totalLabel);
    m_total->setFields(d.total);
    m_per100gLabel->setText(d.per100gLabel);
    m_per100g->setFields({d.per100g.p, d.per100g.f, d.per100g.c, d.per100g.kcal, true});
    m_warningRow->setVisible(d.warning.has_value());
    // Clears the text when there is no warning, so the hidden label does not keep an outdated one.
    m_warning->setText(d.warning.value_or(QString()));
    setAccessibleName(d.accessibleLabel);
}
