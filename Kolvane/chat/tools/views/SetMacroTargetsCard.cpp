/*
 * Shows newly set macro targets as a header, an optional type name and a row of totals. The
 * figures come from the payload alone; the day record only decides whether a type name appears and
 * supplies it when the payload has none. As derive is static and works from its arguments, the
 * same input gives the same result, and apply copies that result into widgets the constructor
 * made.
 */
#include "chat/tools/views/SetMacroTargetsCard.h"

#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QVBoxLayout>

SetMacroTargetsCard::Display SetMacroTargetsCard::derive(const SetMacroTargetsOutput& payload,
                                                         const std::optional<DayState>& state) {
    using ToolCardFigures::clampedInt;
    using ToolCardFigures::whole;

    Display d;
    d.header = tr("NEW MACRO TARGETS \u00B7 ") + payload.effectiveDate;
    // A user with a single target type never sees a type line.
    if (state && state->availableTargetTypes.size() >= 2) {
        // The payload's name is preferred even if its id matches nothing in the record. The id is
        // looked up only when that name is missing or empty, and the first match ends the search.
        std::optional<QString> name;
        if (payload.targetTypeName && !payload.targetTypeName->isEmpty()) {
            name = payload.targetTypeName;
        } else if (payload.targetTypeId) {
            for (const DayAvailableTargetType& type : state->availableTargetTypes) {
                if (type.id == *payload.targetTypeId) {
                    name = type.name;
                    break;
                }
            }
        }
        // A matched type can itself have an empty name; typeName then stays unset, which drops
        // both the visible line and its spoken sentence.
        if (name && !name->isEmpty())
            d.typeName = name;
    }

    // Rounded once, so the drawn and the spoken grams agree as long as they fit an int.
    const qint64 p = whole(payload.proteinG);
    const qint64 f = whole(payload.fatG);
    const qint64 c = whole(payload.carbsG);
    d.totals = {clampedInt(p), clampedInt(f), clampedInt(c), clampedInt(payload.kcal)};

    QStringList sentences{QStringLiteral("New macro targets set for ") + payload.effectiveDate +
                          QLatin1Char('.')};
    if (d.typeName)
        sentences.append(*d.typeName + QLatin1Char('.'));
    sentences.append(
        QStringLiteral("%1 grams protein, %2 grams fat, %3 grams carbs, %4 kilocalories.")
            .arg(p)
            .arg(f)
            .arg(c)
            .arg(payload.kcal));
    d.accessibleLabel = sentences.join(QLatin1Char(' '));
    return d;
}

SetMacroTargetsCard::SetMacroTargetsCard(Fields fields, std::unique_ptr<DayStateCardModel> model,
                                         QWidget* parent)
    : DayStatePayloadCard(std::move(fields), std::move(model), 8, PulseColor::PulseBg, parent) {
    m_header = ToolCardPieces::eyebrow({}, PulseColor::PulseGood, this);
    content()->addWidget(m_header);
    // Held as a member because it is hidden along with the name; the fixed 12 below remains, so
    // without a name only that separates header and totals.
    m_nameGap = ToolCardPieces::gap(8, this);
    content()->addWidget(m_nameGap);
    m_name = new ToolCardText(PulseFont::heavy17(), PulseColor::PulseInk, 0, this);
    content()->addWidget(m_name);
    content()->addSpacing(12);
    m_totals = new MealMacroTotals({}, this);
    content()->addWidget(m_totals, 0, Qt::AlignLeft);
    apply();
}

SetMacroTargetsCard::Display SetMacroTargetsCard::display() const {
    return derive(fields().payload, dayState());
}

void SetMacroTargetsCard::apply() {
    const Display d = display();
    m_header->setText(d.header);
    m_nameGap->setVisible(d.typeName.has_value());
    m_name->setVisible(d.typeName.has_value());
    m_name->setText(d.typeName.value_or(QString()));
    m_totals->setFields(d.totals);
    setAccessibleName(d.accessibleLabel);
}
