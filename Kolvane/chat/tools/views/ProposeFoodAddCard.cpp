/*
 * Presents a proposed food for review and offers the action that fits its state: choose visibility
 * and add, add alone, or show that it was added. The model holds the state; derive() turns it into
 * texts, tints and flags, and apply() writes those into widgets built once by the constructor.
 * Clicks go to the model, never straight to the widgets, and its changed signal leads back to
 * apply(). The duplicate rows are the exception to the fixed widgets, being remade on each pass.
 */
#include "chat/tools/views/ProposeFoodAddCard.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/CardSymbol.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/VisibilityChip.h"
#include "ui/VisibilitySegmentedControl.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

// Depends on the model alone and creates no widgets, so the card's whole content for a given state
// can be read from its result.
ProposeFoodAddCard::Display ProposeFoodAddCard::derive(const ProposeFoodAddCardModel& model) {
    using ToolCardFigures::clampedInt;
    using ToolJson::clampedWholeNumber;
    const Fields& inputs = model.inputs();
    const ProposeFoodAddOutput& food = inputs.payload;
    Display d;
    d.eyebrow = tr("REVIEW BEFORE ADDING");
    d.name = food.name;
    // An empty brand counts as none; the unset value later hides the brand line.
    if (food.brand && !food.brand->isEmpty())
        d.brand = *food.brand;
    d.macrosLabel = tr("PER 100g");
    // The 64-bit values are kept for the spoken sentence below, while the totals view gets them
    // clamped to int.
    const qint64 p = clampedWholeNumber(food.proteinG);
    const qint64 f = clampedWholeNumber(food.fatG);
    const qint64 c = clampedWholeNumber(food.carbsG);
    d.macros = {clampedInt(p), clampedInt(f), clampedInt(c), clampedInt(food.calories)};
    const qsizetype count = food.dupCandidates.size();
    if (count == 1)
        d.duplicatesEyebrow = QStringLiteral("POSSIBLE DUPLICATE");
    else if (count > 1)
        d.duplicatesEyebrow = QStringLiteral("POSSIBLE DUPLICATES \u00B7 %1").arg(count);
    for (const auto& candidate : food.dupCandidates) {
        // The dash appears only with a brand, so a candidate without one does not end in a
        // dangling separator.
        d.duplicates.append(candidate.brand && !candidate.brand->isEmpty()
                                ? candidate.name + QStringLiteral(" \u2014 ") + *candidate.brand
                                : candidate.name);
    }
    d.actions = model.actions();
    d.visibilityCaption = model.isPublic() ? tr("Visible to everyone") : tr("Visible only to you");
    // Being added outranks a disabled confirmation: the tint is then good, whatever
    // isConfirmDisabled says.
    if (inputs.isAdded) {
        d.addTitle = tr("Added to catalog");
        d.addTint = PulseColor::PulseGood;
        d.addAccessibleLabel = tr("Food added to catalog");
    } else {
        d.addTitle = tr("Add to catalog");
        d.addTint = inputs.isConfirmDisabled ? PulseColor::PulseInkMute : PulseColor::PulseBlue;
        d.addAccessibleLabel = tr("Add this food to catalog");
    }
    // Whether the button can be pressed is the model's decision and is not worked out from the
    // tint above.
    d.addEnabled = model.addEnabled();
    // The name is joined on rather than passed through arg(), so a "%1" inside a name is left as
    // it is. The four numbers fill their markers in the order protein, fat, carbs, kilocalories.
    QStringList sentences{
        QStringLiteral("Review ") + food.name + QStringLiteral(" before adding to catalog."),
        QStringLiteral("Per 100 grams: %1 grams protein, %2 grams fat, %3 grams carbs, %4 "
                       "kilocalories.")
            .arg(p)
            .arg(f)
            .arg(c)
            .arg(food.calories)};
    if (count > 0)
        sentences.append(QString::number(count) +
                         QStringLiteral(" possible duplicates in catalog."));
    d.accessibleLabel = sentences.join(QLatin1Char(' '));
    return d;
}

ProposeFoodAddCard::ProposeFoodAddCard(std::unique_ptr<ProposeFoodAddCardModel> model,
                                       QWidget* parent)
    : CombinedToolCard(8, PulseColor::PulseBg, parent)
    , m_model(model.release()) {
    // The unique_ptr gave up the model in the initialiser above; from here the card owns it as its
    // QObject parent and deletes it with its other children.
    m_model->setParent(this);
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseBlue, this);
    content()->addWidget(m_eyebrow);
    content()->addWidget(ToolCardPieces::gap(8, this));
    m_name = new ToolCardText(PulseFont::heavy17(), PulseColor::PulseInk, 0, this);
    content()->addWidget(m_name);
    // The box carries the 2 pixels above the brand, so hiding it removes the spacing along with
    // the text.
    m_brandBox = new QWidget(this);
    auto* brand = new QVBoxLayout(m_brandBox);
    brand->setContentsMargins(0, 2, 0, 0);
    m_brand = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInkMute, m_brandBox);
    // Without this, a brand that contains tags could be taken for rich text instead of being shown
    // literally.
    m_brand->setTextFormat(Qt::PlainText);
    brand->addWidget(m_brand);
    content()->addWidget(m_brandBox);
    content()->addWidget(ToolCardPieces::gap(12, this));
    auto* macros = new QHBoxLayout;
    m_macrosLabel = ToolCardPieces::eyebrow({}, PulseColor::PulseInkMute, this);
    macros->addWidget(m_macrosLabel, 0, Qt::AlignVCenter);
    macros->addStretch(1);
    m_macros = new MealMacroTotals({}, this);
    macros->addWidget(m_macros, 0, Qt::AlignVCenter);
    content()->addLayout(macros);

    // Separator, eyebrow, rows and their spacing share one box, so a food without duplicates
    // leaves no line or gap behind.
    m_duplicatesBox = new QWidget(this);
    auto* duplicates = new QVBoxLayout(m_duplicatesBox);
    duplicates->setContentsMargins(0, 12, 0, 0);
    duplicates->setSpacing(0);
    duplicates->addWidget(new ToolCardSeparator(PulseColor::PulseLine, m_duplicatesBox));
    duplicates->addSpacing(8);
    m_duplicatesEyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseInkMute, m_duplicatesBox);
    duplicates->addWidget(m_duplicatesEyebrow);
    duplicates->addSpacing(4);
    // The rows get a container of their own, which lets apply() empty its layout completely
    // without touching the eyebrow or the separator.
    auto* rows = new QWidget(m_duplicatesBox);
    m_duplicates = new QVBoxLayout(rows);
    m_duplicates->setContentsMargins(0, 0, 0, 0);
    m_duplicates->setSpacing(4);
    duplicates->addWidget(rows);
    content()->addWidget(m_duplicatesBox);

    // Holds the controls for every state at once; apply() picks among them by visibility, so a
    // change of state needs no rebuilding.
    m_actionsBox = new QWidget(this);
    auto* actions = new QVBoxLayout(m_actionsBox);
    actions->setContentsMargins(0, 12, 0, 0);
    actions->setSpacing(8);
    m_visibilityBox = new QWidget(m_actionsBox);
    auto* visibility = new QVBoxLayout(m_visibilityBox);
    visibility->setContentsMargins(0, 0, 0, 0);
    visibility->setSpacing(4);
    visibility->addWidget(
        ToolCardPieces::eyebrow(tr("VISIBILITY"), PulseColor::PulseInkMute, m_visibilityBox));
    m_segmented = new VisibilitySegmentedControl({}, m_visibilityBox);
    visibility->addWidget(m_segmented, 0, Qt::AlignLeft);
    m_caption =
        new ToolCardText(PulseFont::regular14(), PulseColor::PulseInkSoft, 0, m_visibilityBox);
    visibility->addWidget(m_caption);
    actions->addWidget(m_visibilityBox);
    m_add = new CardButton(m_actionsBox);
    actions->addWidget(m_add);
    // Takes the button's place once the food is added and its visibility can still be changed
    // through the chip.
    m_addedRow = new QWidget(m_actionsBox);
    auto* added = new QHBoxLayout(m_addedRow);
    added->setContentsMargins(0, 0, 0, 0);
    added->setSpacing(6);
    added->addWidget(new CardSymbol(QStringLiteral("checkmark.circle.fill"), 13,
                                    PulseColor::PulseGood, m_addedRow),
                     0, Qt::AlignVCenter);
    added->addWidget(PulseLabel::label(tr("Added to catalog"),
                                       PulseFont::makeSystem(13, PulseFont::semibold),
                                       PulseColor::PulseGood, m_addedRow),
                     0, Qt::AlignVCenter);
    added->addStretch(1);
    m_chip = new VisibilityChip({}, m_addedRow);
    added->addWidget(m_chip, 0, Qt::AlignVCenter);
    actions->addWidget(m_addedRow);
    content()->addWidget(m_actionsBox);

    // The model is also the connection's context object, so the connection ends with it and the
    // captured pointer is not used afterwards.
    connect(m_add, &QAbstractButton::clicked, m_model, [model = m_model] { model->confirm(); });
    connect(m_model, &ProposeFoodAddCardModel::changed, this, &ProposeFoodAddCard::apply);
    // The model may have reached its state before the connection above existed, so the first
    // drawing is done by hand.
    apply();
}

// Only hands the fields to the model; the drawing follows when the model emits changed.
void ProposeFoodAddCard::setFields(const Fields& fields) {
    m_model->setInputs(fields);
}

void ProposeFoodAddCard::apply() {
    // One snapshot serves most of the pass, which keeps texts, flags and tints consistent with
    // each other.
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    m_name->setText(d.name);
    m_brandBox->setVisible(d.brand.has_value());
    m_brand->setText(d.brand.value_or(QString()));
    m_macrosLabel->setText(d.macrosLabel);
    m_macros->setFields(d.macros);

    m_duplicatesBox->setVisible(d.duplicatesEyebrow.has_value());
    m_duplicatesEyebrow->setText(d.duplicatesEyebrow.value_or(QString()));
    // takeAt() passes ownership of the layout item to the caller, and deleting an item does not
    // delete its widget. Both are deleted here, the widget first, as it is reached through the
    // item. Without this loop each change would add another set of rows below the old ones.
    while (QLayoutItem* item = m_duplicates->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& label : d.duplicates) {
        // Made as a child of the rows container, so the row goes with the card if no later pass
        // removes it.
        auto* row = new QWidget(m_duplicates->parentWidget());
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(PulseLabel::label(
            QStringLiteral("\u2022"),
            PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospaced),
            PulseColor::PulseInkMute, row));
        auto* text = new ToolCardText(PulseFont::makeSystem(13, QFont::Normal),
                                      PulseColor::PulseInkSoft, 1, row);
        text->setText(label);
        layout->addWidget(text, 1);
        m_duplicates->addWidget(row);
    }

    // With none, the box disappears together with its top margin. Otherwise either the button or
    // the added row shows, and the visibility choice appears only beside a button that still adds.
    m_actionsBox->setVisible(d.actions != Actions::none);
    m_visibilityBox->setVisible(d.actions == Actions::visibilityAndAdd);
    m_addedRow->setVisible(d.actions == Actions::addedWithChip);
    m_add->setVisible(d.actions == Actions::visibilityAndAdd || d.actions == Actions::addOnly ||
                      d.actions == Actions::addedButton);
    // The callbacks below are stored in the controls, so they capture a guarded pointer: it turns
    // null when the model is destroyed, and a late call then does nothing.
    const QPointer<ProposeFoodAddCardModel> model = m_model;
    // Before adding, the choice is set outright through choosePublic(); the chip further down
    // flips it through toggleVisibility() once the food is added.
    m_segmented->setFields({m_model->isPublic(), true, false, [model](bool isPublic) {
                                if (model)
                                    model->choosePublic(isPublic);
                            }});
    m_caption->setText(d.visibilityCaption);
    m_add->setText(d.addTitle);
    m_add->setAccessibleName(d.addAccessibleLabel);
    const bool added = m_model->inputs().isAdded;
    CardButton::Look look;
    look.font = PulseFont::makeSystem(13, PulseFont::semibold);
    look.textColor = d.addTint;
    // The outline follows the text's tint but fainter, at 0.3 opacity when added and 0.45 before.
    look.outline = ThemedColor(d.addTint).opacity(added ? 0.3 : 0.45);
    look.verticalInset = 8;
    look.symbol = added ? QStringLiteral("checkmark.circle.fill") : QString();
    look.symbolColor = PulseColor::PulseGood;
    m_add->setLook(look);
    m_add->setEnabled(d.addEnabled);
    // The second value turns false while a visibility change is in progress and true again on the
    // pass after it ends.
    m_chip->setFields({m_model->isPublic(), !m_model->visibilityBusy(), [model] {
                           if (model)
                               model->toggleVisibility();
                       }});
    // Set on every pass, so what a screen reader says stays in step with the figures shown.
    setAccessibleName(d.accessibleLabel);
}
