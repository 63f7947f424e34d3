/*
 * Shows a logged food with its items and its macros per 100 g and for the full portion. derive
 * turns the payload into texts and figures without touching a widget, and apply writes them into
 * the card. The eyebrow, headline and macros are built once and updated in place, while the plate
 * panel is replaced on each apply and left out when there are no items.
 */
#include "chat/tools/views/CommitFoodEstimateCard.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The "on the plate" panel: one row per item, hairlines between rows.
class PlatePanel : public QWidget {
public:
    // Takes its contents once and has no way to change them; new items mean a new panel.
    PlatePanel(const QString& header, const QList<CommitFoodEstimateCard::ItemRow>& items,
               QWidget* parent)
        : QWidget(parent) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(12, 8, 12, 8);
        stack->setSpacing(0);
        stack->addWidget(ToolCardPieces::eyebrow(header, PulseColor::PulseInkMute, this));
        stack->addSpacing(8);
        for (int i = 0; i < items.size(); ++i) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 8, 0, 8);
            row->setSpacing(8);
            QFont weightFont =
                PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospacedDigits);
            auto* weight =
                PulseLabel::label(items[i].weight, weightFont, PulseColor::PulseInkMute, this);
            // A fixed width makes all names start at the same place: 12 of margin, 42 of weight
            // and 8 of spacing put them at 62.
            weight->setFixedWidth(42);
            row->addWidget(weight, 0, Qt::AlignTop);
            auto* name = new ToolCardText(PulseFont::makeSystem(13, QFont::Normal),
                                          PulseColor::PulseInk, 2, this);
            name->setText(items[i].name);
            row->addWidget(name, 1, Qt::AlignTop);
            stack->addLayout(row);
            if (i + 1 < items.size())
                stack->addWidget(new ToolCardSeparator(PulseColor::PulseLineSoft, this));
        }
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel of inset keeps the 1 wide outline, which is centred on the path, within the
        // widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, ThemedColor(PulseColor::PulseSurface).resolve());
        painter.setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
        painter.drawPath(path);
    }
};

} // namespace

CommitFoodEstimateCard::Display CommitFoodEstimateCard::derive(const Fields& fields) {
    using ToolJson::clampedWholeNumber;
    const CommitFoodEstimateOutput& food = fields.payload;
    // A missing and an empty meal count the same and drop the meal from both the eyebrow and the
    // spoken label. With "lunch" the eyebrow ends in "LUNCH", while the label keeps the spelling
    // of the payload.
    const bool hasMeal = food.mealType && !food.mealType->isEmpty();
    Display d;
    d.eyebrow = hasMeal ? QStringLiteral("LOGGED \u00B7 ") + food.mealType->toUpper()
                        : QStringLiteral("LOGGED");
    d.headline = food.foodName;
    d.platePanelHeader = tr("ON THE PLATE");
    for (const EstimateItem& item : food.items)
        d.items.append({QStringLiteral("%1g").arg(clampedWholeNumber(item.amountG)), item.name});
    // The macros are given per 100 g, so 250 g makes a factor of 2.5 and 120 kcal per 100 g become
    // 300 for the portion.
    const double factor = food.fullQuantityG / 100;
    // These lists are filled by position: kcal, protein, carbs, fat. The spoken sentence below
    // names fat before carbs, so the two orders must not be mixed up.
    d.macros.per100g = {food.kcalPer100g, food.proteinPer100g, food.carbsPer100g, food.fatPer100g};
    d.macros.fullPortion = {food.kcalPer100g * factor, food.proteinPer100g * factor,
                            food.carbsPer100g * factor, food.fatPer100g * factor};
    d.macros.fullQuantityG = food.fullQuantityG;
    const EstimateTwoRowMacros::Amounts& full = d.macros.fullPortion;
    QString first = QStringLiteral("Logged ") + food.foodName;
    if (hasMeal)
        first += QStringLiteral(" to ") + *food.mealType;
    first += QLatin1Char('.');
    // The label takes whole numbers, while the figures handed to the macros widget stay as
    // computed.
    const QString second =
        QStringLiteral("Full portion about %1 grams: %2 grams protein, %3 grams fat, %4 grams "
                       "carbs, %5 kilocalories.")
            .arg(clampedWholeNumber(food.fullQuantityG))
            .arg(clampedWholeNumber(full.proteinG))
            .arg(clampedWholeNumber(full.fatG))
            .arg(clampedWholeNumber(full.carbsG))
            .arg(clampedWholeNumber(full.kcal));
    d.accessibleLabel = first + QLatin1Char(' ') + second;
    return d;
}

CommitFoodEstimateCard::CommitFoodEstimateCard(Fields fields, QWidget* parent)
    : PayloadToolCard(std::move(fields), 8, PulseColor::PulseBg, parent) {
    // This card keeps 12 points above and below as well as at the sides.
    content()->setContentsMargins(horizontalPadding, 12, horizontalPadding, 12);
    content()->setSpacing(12);
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseGood, this);
    content()->addWidget(m_eyebrow);
    m_headline = new ToolCardText(PulseFont::heavy17(), PulseColor::PulseInk, 0, this);
    content()->addWidget(m_headline);
    m_macros = new EstimateTwoRowMacros({}, this);
    content()->addWidget(m_macros);
    // Comes last because apply writes to the three widgets created above.
    apply();
}

void CommitFoodEstimateCard::apply() {
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    m_headline->setText(d.headline);
    // The old panel goes first, so a payload without items leaves none behind. Deleting a widget
    // also removes it from its layout.
    delete m_panel.data();
    if (!d.items.isEmpty()) {
        m_panel = new PlatePanel(d.platePanelHeader, d.items, this);
        // The position is looked up after the old panel is gone, so the new one lands directly
        // above the macros and pushes them down by one.
        content()->insertWidget(content()->indexOf(m_macros), m_panel);
    }
    m_macros->setFields(d.macros);
    setAccessibleName(d.accessibleLabel);
}
