/*
 * Turns a targets payload into plain display values, then pushes them into widgets that are built
 * once. derive() makes the decisions and touches no widget. The constructor lays out the optional
 * parts whether or not they are needed, and apply() derives afresh from the current fields, fills
 * the parts that have a value and hides the rest.
 */
#include "chat/tools/views/GetMacroTargetsCard.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>

GetMacroTargetsCard::Display GetMacroTargetsCard::derive(const Fields& fields) {
    using ToolCardFigures::clampedInt;
    using ToolJson::clampedWholeNumber;
    const GetMacroTargetsOutput& model = fields.payload;
    Display d;
    d.eyebrow = tr("MACRO TARGETS");
    if (const auto& t = model.current) {
        d.effectiveLine = QStringLiteral("Effective ") + t->effectiveDate;
        // The figures go in as protein, fat, carbs, kcal. Grams take two steps, to a whole number
        // and then to an int; kcal takes only the second.
        d.macros = MacroFigures{clampedInt(clampedWholeNumber(t->proteinG)),
                                clampedInt(clampedWholeNumber(t->fatG)),
                                clampedInt(clampedWholeNumber(t->carbsG)), clampedInt(t->kcal)};
        d.accessibleLabel =
            QStringLiteral("Current macro targets effective ") + t->effectiveDate +
            QStringLiteral(": ") + QString::number(clampedWholeNumber(t->proteinG)) +
            QStringLiteral(" grams protein, ") + QString::number(clampedWholeNumber(t->fatG)) +
            QStringLiteral(" grams fat, ") + QString::number(clampedWholeNumber(t->carbsG)) +
            QStringLiteral(" grams carbs, ") + QString::number(t->kcal) +
            QStringLiteral(" kilocalories.");
    } else {
        // effectiveLine and macros stay empty on this path, so the figures and the "none" line
        // cannot show together.
        d.showsNone = true;
        d.accessibleLabel = QStringLiteral("No macro targets set.");
    }
    // Does not depend on current targets, so a history line can appear under "No targets set yet."
    // Three earlier changes give "3 prior changes"; an empty history leaves the line unset, which
    // hides it.
    if (!model.history.isEmpty())
        d.historyLine = QString::number(model.history.size()) + QStringLiteral(" prior changes");
    return d;
}

// apply() has to come last: it writes through the widget pointers set here, and the base
// constructor cannot dispatch to this override.
GetMacroTargetsCard::GetMacroTargetsCard(Fields fields, QWidget* parent)
    : PayloadToolCard(std::move(fields), 8, PulseColor::PulseBg, parent) {
    content()->addWidget(ToolCardPieces::eyebrow(tr("MACRO TARGETS"), PulseColor::PulseBlue, this));
    content()->addWidget(ToolCardPieces::gap(8, this));
    m_effective = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInkMute, this);
    content()->addWidget(m_effective);
    // Kept as a member so that the space disappears together with the figures.
    m_macrosGap = ToolCardPieces::gap(12, this);
    content()->addWidget(m_macrosGap);
    auto* row = new QHBoxLayout;
    m_macros = new MealMacroTotals({}, this);
    row->addWidget(m_macros);
    row->addStretch(1);
    content()->addLayout(row);
    m_none = PulseLabel::label(tr("No targets set yet."), PulseFont::regular14(),
                               PulseColor::PulseInkMute, this);
    m_none->setWordWrap(true);
    content()->addWidget(m_none);
    m_historyGap = ToolCardPieces::gap(8, this);
    content()->addWidget(m_historyGap);
    m_history = PulseLabel::label({}, PulseFont::monoBold10(), PulseColor::PulseInkMute, this);
    content()->addWidget(m_history);
    apply();
}

void GetMacroTargetsCard::apply() {
    const Display d = display();
    m_effective->setVisible(d.effectiveLine.has_value());
    m_effective->setText(d.effectiveLine.value_or(QString()));
    m_macrosGap->setVisible(d.macros.has_value());
    m_macros->setVisible(d.macros.has_value());
    // Without targets the widget is hidden and keeps its former figures.
    if (d.macros)
        m_macros->setFields(*d.macros);
    m_none->setVisible(d.showsNone);
    m_historyGap->setVisible(d.historyLine.has_value());
    m_history->setVisible(d.historyLine.has_value());
    m_history->setText(d.historyLine.value_or(QString()));
    setAccessibleName(d.accessibleLabel);
}
