/*
 * Shows a food that was added to the catalogue, with optional brand, serving and barcode lines and
 * a chip for its visibility. The texts and figures come from the fields through derive(), while
 * the chip's state comes from the model, which the card owns. Two events redraw the card through
 * apply(): new fields from setFields() and the model's changed signal. A tap on the chip goes to
 * the model's toggle() along with the updater from the fields, and the card redraws when the model
 * reports a change.
 */
#include "chat/tools/views/ConfirmFoodAddCard.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardIcon.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/VisibilityChip.h"

#include <QHBoxLayout>

ConfirmFoodAddCard::Display ConfirmFoodAddCard::derive(const Fields& fields) {
    using ToolCardFigures::clampedInt;
    using ToolJson::clampedWholeNumber;
    const ConfirmFoodAddOutput& food = fields.payload;
    Display d;
    d.name = food.name;
    // An empty brand is stored as none, so apply() and the label below need to test only for
    // presence. The barcode is treated the same way.
    if (food.brand && !food.brand->isEmpty())
        d.brand = food.brand;
    // Matched by position: protein, fat, carbs, calories.
    d.macros = {clampedInt(clampedWholeNumber(food.proteinG)),
                clampedInt(clampedWholeNumber(food.fatG)),
                clampedInt(clampedWholeNumber(food.carbsG)), clampedInt(food.calories)};
    d.servingLine = ConfirmFoodAddOutput::servingLine(food.servingSizeG, food.servingLabel);
    if (food.barcode && !food.barcode->isEmpty())
        d.barcode = food.barcode;
    // Both conditions are needed: without an updater a tap on the chip would have nothing to call.
    d.showsChip = fields.showVisibility && bool(fields.onUpdateVisibility);
    QStringList pieces{QStringLiteral("Added ") + food.name + QStringLiteral(" to catalog.")};
    if (d.brand)
        pieces.append(*d.brand + QStringLiteral("."));
    // Oats without a brand and with 13, 7, 68 and 380 read "Added Oats to catalog. Per 100 grams:
    // 13 grams protein, 7 grams fat, 68 grams carbs, 380 kilocalories." The order matches the
    // macros shown on the card.
    pieces.append(
        QStringLiteral("Per 100 grams: ") + QString::number(clampedWholeNumber(food.proteinG)) +
        QStringLiteral(" grams protein, ") + QString::number(clampedWholeNumber(food.fatG)) +
        QStringLiteral(" grams fat, ") + QString::number(clampedWholeNumber(food.carbsG)) +
        QStringLiteral(" grams carbs, ") + QString::number(food.calories) +
        QStringLiteral(" kilocalories."));
    d.accessibleLabel = pieces.join(QLatin1Char(' '));
    return d;
}

ConfirmFoodAddCard::ConfirmFoodAddCard(Fields fields,
                                       std::unique_ptr<ConfirmFoodAddCardModel> model,
                                       QWidget* parent)
    : CombinedToolCard(8, PulseColor::PulseBg, parent)
    , m_fields(std::move(fields))
    , m_model(model.release()) {
    // release() in the initializer list gave up the unique_ptr's ownership, so from here the Qt
    // parent is what deletes the model. The model must not be null.
    m_model->setParent(this);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* eyebrow = ToolCardPieces::eyebrow(tr("ADDED TO CATALOG"), PulseColor::PulseGood, this);
    eyebrow->setWordWrap(false); // the chip takes what the eyebrow leaves
    header->addWidget(eyebrow, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_chip = new VisibilityChip({}, this);
    header->addWidget(m_chip, 0, Qt::AlignVCenter);
    content()->addLayout(header);
    content()->addWidget(ToolCardPieces::gap(8, this));
    m_name = new ToolCardText(PulseFont::heavy17(), PulseColor::PulseInk, 0, this);
    content()->addWidget(m_name);
    m_brandGap = ToolCardPieces::gap(2, this);
    content()->addWidget(m_brandGap);
    m_brand = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInkMute, this);
    content()->addWidget(m_brand);
    content()->addWidget(ToolCardPieces::gap(12, this));
    auto* macros = new QHBoxLayout;
    macros->addWidget(ToolCardPieces::eyebrow(tr("PER 100g"), PulseColor::PulseInkMute, this), 0,
                      Qt::AlignBottom);
    macros->addStretch(1);
    m_macros = new MealMacroTotals({}, this);
    macros->addWidget(m_macros, 0, Qt::AlignBottom);
    content()->addLayout(macros);
    m_servingGap = ToolCardPieces::gap(8, this);
    content()->addWidget(m_servingGap);
    m_serving = PulseLabel::label({}, PulseFont::monoBold12(), PulseColor::PulseInkMute, this);
    content()->addWidget(m_serving);
    m_barcodeGap = ToolCardPieces::gap(4, this);
    content()->addWidget(m_barcodeGap);
    // The icon and the number share one host widget, so a single setVisible() in apply() shows or
    // hides both.
    m_barcodeRow = new QWidget(this);
    auto* barcode = new QHBoxLayout(m_barcodeRow);
    barcode->setContentsMargins(0, 0, 0, 0);
    barcode->setSpacing(4);
    barcode->addWidget(
        new ToolCardIcon(QStringLiteral("barcode"), 11, PulseColor::PulseInkMute, m_barcodeRow));
    m_barcode =
        PulseLabel::label({}, PulseFont::monoBold10(), PulseColor::PulseInkMute, m_barcodeRow);
    barcode->addWidget(m_barcode);
    barcode->addStretch(1);
    content()->addWidget(m_barcodeRow);
    // Connected before the first apply(), by which time all the widgets that apply() writes to
    // exist.
    connect(m_model, &ConfirmFoodAddCardModel::changed, this, &ConfirmFoodAddCard::apply);
    apply();
}

void ConfirmFoodAddCard::setFields(const Fields& fields) {
    // The chip's state is the model's; new fields never reseed it.
    m_fields = fields;
    apply();
}

void ConfirmFoodAddCard::apply() {
    const Display d = display();
    m_chip->setVisible(d.showsChip);
    // The chip gets its fields even while hidden, so it is up to date when it is shown. It is
    // enabled only while no visibility change is under way. The lambda reads m_fields when the tap
    // happens, so it uses the updater of the latest fields rather than the one present at this
    // drawing.
    m_chip->setFields({m_model->isPublic(), !m_model->visibilityBusy(),
                       [this] { m_model->toggle(m_fields.onUpdateVisibility); }});
    m_name->setText(d.name);
    // The brand, serving and barcode lines each vanish along with the gap above them, so a food
    // without them leaves no empty space.
    m_brandGap->setVisible(d.brand.has_value());
    m_brand->setVisible(d.brand.has_value());
    m_brand->setText(d.brand.value_or(QString()));
    m_macros->setFields(d.macros);
    m_servingGap->setVisible(d.servingLine.has_value());
    m_serving->setVisible(d.servingLine.has_value());
    m_serving->setText(d.servingLine.value_or(QString()));
    m_barcodeGap->setVisible(d.barcode.has_value());
    m_barcodeRow->setVisible(d.barcode.has_value());
    m_barcode->setText(d.barcode.value_or(QString()));
    setAccessibleName(d.accessibleLabel);
}
