/*
 * Turns the result of a meal verification into a tool card: a header with the item count, a row of
 * today's totals and, when targets exist, a line of what remains. derive does the wording and
 * arithmetic without touching a widget, and apply copies its result into the widgets the
 * constructor built. The accessible label is put together from the same figures.
 */
#include "chat/tools/views/VerifyMealEntriesCard.h"

#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdlib>

VerifyMealEntriesCard::Display VerifyMealEntriesCard::derive(const Fields& fields) {
    using ToolCardFigures::clampedInt;
    using ToolCardFigures::whole;
    const VerifyMealEntriesOutput& model = fields.payload;
    const auto& totals = model.totalsAfter;

    Display d;
    // Just a count of exactly 1 takes the singular, so 0 reads "EATEN · 0 ITEMS".
    d.header = model.verifiedCount == 1 ? tr("EATEN \u00B7 1 ITEM")
                                        : tr("EATEN \u00B7 %1 ITEMS").arg(model.verifiedCount);
    d.totalsLabel = tr("TOTAL TODAY");
    // These 64-bit figures go unclamped into the spoken sentence; the widget fields get them
    // narrowed to int.
    const qint64 p = whole(totals.proteinG);
    const qint64 f = whole(totals.fatG);
    const qint64 c = whole(totals.carbsG);
    d.totals = {clampedInt(p), clampedInt(f), clampedInt(c), clampedInt(totals.kcal)};

    QStringList sentences;
    sentences.append(model.verifiedCount == 1
                         ? tr("Marked 1 item eaten.")
                         : tr("Marked %1 items eaten.").arg(model.verifiedCount));
    sentences.append(QStringLiteral("Total today: %1 grams protein, %2 grams fat, %3 grams carbs, "
                                    "%4 kilocalories.")
                         .arg(p)
                         .arg(f)
                         .arg(c)
                         .arg(totals.kcal));
    if (const auto& targets = model.targets) {
        // whole runs on the raw difference, not on the totals already converted above. A negative
        // result means the target was exceeded.
        const qint64 leftP = whole(targets->proteinG - totals.proteinG);
        const qint64 leftF = whole(targets->fatG - totals.fatG);
        const qint64 leftC = whole(targets->carbsG - totals.carbsG);
        // The order here is protein, carbs, fat, while the totals above go protein, fat, carbs.
        d.remaining =
            MacroRemainingLine::Fields{clampedInt(leftP), clampedInt(leftC), clampedInt(leftF)};
        // The sign becomes a word: -12 protein reads "12 grams protein over", and 0 reads "0 grams
        // protein left".
        const auto part = [](qint64 left, const char* macro) {
            return QStringLiteral("%1 grams %2 %3")
                .arg(left < 0 ? -left : left)
                .arg(QLatin1String(macro),
                     left < 0 ? QStringLiteral("over") : QStringLiteral("left"));
        };
        sentences.append(QStringLiteral("Remaining: ") + part(leftP, "protein") +
                         QStringLiteral(", ") + part(leftF, "fat") + QStringLiteral(", ") +
                         part(leftC, "carbs") + QLatin1Char('.'));
    }
    d.accessibleLabel = sentences.join(QLatin1Char(' '));
    return d;
}

VerifyMealEntriesCard::VerifyMealEntriesCard(Fields fields, QWidget* parent)
    : PayloadToolCard(std::move(fields), 8, PulseColor::PulseBg, parent) {
    m_header = ToolCardPieces::eyebrow({}, PulseColor::PulseGood, this);
    content()->addWidget(m_header);
    content()->addSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_totalsLabel = ToolCardPieces::eyebrow({}, PulseColor::PulseInkMute, this);
    row->addWidget(m_totalsLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_totals = new MealMacroTotals({}, this);
    row->addWidget(m_totals, 0, Qt::AlignVCenter);
    content()->addLayout(row);
    // The host carries the top margin, so hiding it removes the gap along with the line.
    m_remainingHost = new QWidget(this);
    auto* remaining = new QVBoxLayout(m_remainingHost);
    remaining->setContentsMargins(0, 4, 0, 0);
    m_remaining = new MacroRemainingLine({}, m_remainingHost);
    remaining->addWidget(m_remaining);
    content()->addWidget(m_remainingHost);
    // Needs all the widgets above. A virtual call made in the base constructor could not reach
    // this override, so the first fill happens here.
    apply();
}

void VerifyMealEntriesCard::apply() {
    const Display d = display();
    m_header->setText(d.header);
    m_totalsLabel->setText(d.totalsLabel);
    m_totals->setFields(d.totals);
    m_remainingHost->setVisible(d.remaining.has_value());
    if (d.remaining)
        m_remaining->setFields(*d.remaining);
    setAccessibleName(d.accessibleLabel);
}
