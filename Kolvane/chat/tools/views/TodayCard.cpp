/*
 * Lays out four columns of today's intake: label, eaten amount, target and balance. The table in
 * derive fixes their order, and apply pairs each derived column with the labels at the same index,
 * so the table and the constructor's loop must change together. Without targets, the last two
 * texts of a column are unset and their labels hidden, while the eaten figures still show.
 */
#include "chat/tools/views/TodayCard.h"

#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TodayCard::Display TodayCard::derive(const Fields& fields) {
    using ToolCardFigures::whole;
    const GetTodayTotalsOutput& model = fields.payload;
    // One row per column, so that the loop below treats grams and energy alike; the labels are
    // only marked for translation here and translated by tr inside the loop.
    struct Macro {
        const char* label;
        double eaten;
        std::optional<double> target;
        const char* unit;
        PulseColor color;
    };
    // Either all four rows get a target or none does, as they share this one optional.
    const auto& t = model.targets;
    const Macro macros[] = {
        {QT_TR_NOOP("PROTEIN"), model.totals.proteinG,
         t ? std::optional(t->proteinG) : std::nullopt, "g", PulseColor::PulseBlue},
        {QT_TR_NOOP("FAT"), model.totals.fatG, t ? std::optional(t->fatG) : std::nullopt, "g",
         PulseColor::PulseFat},
        {QT_TR_NOOP("CARBS"), model.totals.carbsG, t ? std::optional(t->carbsG) : std::nullopt, "g",
         PulseColor::PulseCarb},
        {QT_TR_NOOP("KCAL"), model.totals.kcal, t ? std::optional(t->kcal) : std::nullopt, "",
         PulseColor::PulseInk},
    };

    Display d;
    d.header = tr("TODAY SO FAR");
    for (const Macro& macro : macros) {
        const QString unit = QString::fromLatin1(macro.unit);
        const qint64 eaten = whole(macro.eaten);
        Column column;
        column.label = tr(macro.label);
        column.valueText = QString::number(eaten) + unit;
        column.valueColor = macro.color;
        if (macro.target) {
            // The difference is taken from the already rounded eaten figure.
            column.targetText = QStringLiteral("/") + QString::number(whole(*macro.target)) + unit;
            // This keeps the balance in line with the eaten figure on the card. With 99.6 eaten
            // and a target of 100.4, the card shows 100 and /100, and the difference of 0.4 rounds
            // to "0 left"; the raw values would give 0.8 and so "1 left".
            const qint64 difference = whole(*macro.target - double(eaten));
            // Exactly 0 counts as left, not over. The sign is dropped from the text because the
            // word carries it: 162 eaten of 150 gives -12, shown as "12 over".
            if (difference < 0) {
                column.balanceText = QString::number(-difference) + QStringLiteral(" over");
                column.balanceColor = PulseColor::PulseBad;
            } else {
                column.balanceText = QString::number(difference) + QStringLiteral(" left");
                column.balanceColor = PulseColor::PulseInkSoft;
            }
        }
        d.columns.append(column);
    }
    d.accessibleLabel = tr("Today so far, %1 kilocalories").arg(whole(model.totals.kcal));
    return d;
}

TodayCard::TodayCard(Fields fields, QWidget* parent)
    : PayloadToolCard(std::move(fields), 8, PulseColor::PulseBg, parent) {
    m_header = ToolCardPieces::eyebrow({}, PulseColor::PulseInkMute, this);
    content()->addWidget(m_header);
    content()->addSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    const QFont labelFont = PulseFont::makeSystem(9, QFont::Bold);
    const QFont valueFont =
        PulseFont::makeSystemVariant(18, PulseFont::heavy, PulseFont::Variant::monospacedDigits);
    const QFont smallFont =
        PulseFont::makeSystemVariant(10, QFont::Bold, PulseFont::Variant::monospaced);
    // The count matches the four rows in derive. A column without a counterpart on either side
    // would be skipped by the loop in apply.
    for (int i = 0; i < 4; ++i) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        ColumnLabels labels{
            PulseLabel::label({}, labelFont, PulseColor::PulseInkMute, this),
            PulseLabel::label({}, valueFont, PulseColor::PulseInk, this),
            PulseLabel::label({}, smallFont, PulseColor::PulseInkMute, this),
            PulseLabel::label({}, smallFont, PulseColor::PulseInkSoft, this),
        };
        for (PulseLabel* label : {labels.label, labels.value, labels.target, labels.balance})
            column->addWidget(label);
        // Takes up spare height below the labels, so they stay at the top of the column.
        column->addStretch(1);
        row->addLayout(column, 1);
        m_columns.append(labels);
    }
    content()->addLayout(row);
    apply();
}

void TodayCard::apply() {
    const Display d = display();
    m_header->setText(d.header);
    // Bounded by both lists, so a mismatch in length cannot index past the end of either.
    for (qsizetype i = 0; i < m_columns.size() && i < d.columns.size(); ++i) {
        const Column& column = d.columns[i];
        const ColumnLabels& labels = m_columns[i];
        labels.label->setText(column.label);
        labels.value->setText(column.valueText);
        // Value and balance colours are set each time because they come from derive; label and
        // target keep the colours given at construction.
        labels.value->setColor(column.valueColor);
        labels.target->setVisible(column.targetText.has_value());
        labels.target->setText(column.targetText.value_or(QString()));
        labels.balance->setVisible(column.balanceText.has_value());
        labels.balance->setText(column.balanceText.value_or(QString()));
        labels.balance->setColor(column.balanceColor);
    }
    setAccessibleName(d.accessibleLabel);
}
