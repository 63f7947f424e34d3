/*
 * Shows logged entries grouped by meal, with the day's totals and what is left of the targets.
 * derive() computes the texts and figures from the fields, using groups() to sort entries into
 * meals and sum them. apply() then compares a key list with the one from the last build: if they
 * match, the existing sections and rows get new fields, otherwise they are thrown away and built
 * again. Groups refer to entries by position in the payload, so a group is only valid with the
 * payload it came from.
 */
#include "chat/tools/views/LogResultCard.h"

#include "chat/tools/MealGroups.h"
#include "chat/tools/ToolJson.h"
#include "chat/tools/views/LogResultEntryRow.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <limits>

namespace {

using ToolCardFigures::clampedInt;
using ToolJson::clampedWholeNumber;

int rounded(double value) {
    return clampedInt(clampedWholeNumber(value));
}

// Drops the sign, which leftOrOver() puts into words. The smallest qint64 has no positive
// counterpart and negating it would overflow, so the largest value stands in, one short of the
// true magnitude.
QString magnitude(qint64 value) {
    if (value == std::numeric_limits<qint64>::min())
        return QString::number(std::numeric_limits<qint64>::max());
    return QString::number(value < 0 ? -value : value);
}

// Zero counts as "left", so a target met exactly reads "0 grams protein left".
QString leftOrOver(qint64 value) {
    return value < 0 ? QStringLiteral("over") : QStringLiteral("left");
}

} // namespace

QList<LogResultCard::Group> LogResultCard::groups(const AddMealEntriesOutput& payload) {
    // One type per entry in payload order, untyped entries included, so that the positions that
    // come back index payload.entries directly.
    QList<std::optional<QString>> types;
    for (const AddMealEntriesOutput::Entry& entry : payload.entries)
        types.append(entry.mealType);
    QList<Group> result;
    for (const MealGroups::Group& g : MealGroups::group(types, MealGroups::OtherPlace::last)) {
        // Sums stay unrounded until the subtotal is made: two entries of 0.4 g reach rounded() as
        // 0.8, not as two values rounded apart.
        AddMealEntriesOutput::Macros sum;
        for (qsizetype position : g.positions) {
            const auto& m = payload.entries.at(position).macros;
            sum.kcal += m.kcal;
            sum.proteinG += m.proteinG;
            sum.carbsG += m.carbsG;
            sum.fatG += m.fatG;
        }
        result.append({g.key, MealSection::mealKindTitle(g.key),
                       MealSubtotal{rounded(sum.proteinG), rounded(sum.fatG), rounded(sum.carbsG),
                                    rounded(sum.kcal)},
                       g.positions});
    }
    return result;
}

LogResultCard::Display LogResultCard::derive(const Fields& fields) {
    const AddMealEntriesOutput& payload = fields.payload;
    Display d;
    // The number is createdCount, not the length of entries. Only exactly 1 takes the singular; 0
    // reads "0 ITEMS".
    d.eyebrow = payload.createdCount == 1
                    ? QStringLiteral("LOGGED \u00B7 1 ITEM")
                    : QStringLiteral("LOGGED \u00B7 %1 ITEMS").arg(payload.createdCount);
    d.groups = groups(payload);

    QStringList pieces{QStringLiteral("Logged %1 items.").arg(payload.createdCount)};
    if (d.groups.size() >= 2)
        pieces.append(QStringLiteral("Across %1 meals.").arg(d.groups.size()));
    // The check for empty guards first(). One entry gives just its name, several give the first
    // name "and others."
    if (!payload.entries.isEmpty())
        pieces.append(payload.entries.first().foodName + (payload.entries.size() > 1
                                                              ? QStringLiteral(" and others.")
                                                              : QStringLiteral(".")));
    if (const auto& t = payload.totalsAfter) {
        d.totals = MacroFigures{rounded(t->proteinG), rounded(t->fatG), rounded(t->carbsG),
                                rounded(t->kcal)};
        pieces.append(
            QStringLiteral("Total today: ") + QString::number(clampedWholeNumber(t->proteinG)) +
            QStringLiteral(" grams protein, ") + QString::number(clampedWholeNumber(t->fatG)) +
            QStringLiteral(" grams fat, ") + QString::number(clampedWholeNumber(t->carbsG)) +
            QStringLiteral(" grams carbs, ") + QString::number(clampedWholeNumber(t->kcal)) +
            QStringLiteral(" kilocalories."));
        // Nested under the totals because the difference needs both: targets without totals give
        // no remaining line.
        if (const auto& target = payload.targets) {
            // Differences first, rounded once.
            const qint64 p = clampedWholeNumber(target->proteinG - t->proteinG);
            const qint64 c = clampedWholeNumber(target->carbsG - t->carbsG);
            const qint64 f = clampedWholeNumber(target->fatG - t->fatG);
            // Carbs come before fat here, unlike in MacroFigures and the spoken text. With a 150 g
            // protein target and 162 g eaten, p is -12: the line gets the signed number, the label
            // says "12 grams protein over".
            d.remaining = MacroRemainingLineFields{clampedInt(p), clampedInt(c), clampedInt(f)};
            pieces.append(QStringLiteral("Remaining: ") + magnitude(p) +
                          QStringLiteral(" grams protein ") + leftOrOver(p) + QStringLiteral(", ") +
                          magnitude(f) + QStringLiteral(" grams fat ") + leftOrOver(f) +
                          QStringLiteral(", ") + magnitude(c) + QStringLiteral(" grams carbs ") +
                          leftOrOver(c) + QStringLiteral("."));
        }
    }
    d.accessibleLabel = pieces.join(QLatin1Char(' '));
    return d;
}

LogResultCard::LogResultCard(Fields fields, QWidget* parent)
    : ToolCardFrame(8, PulseColor::PulseBg, parent)
    , m_fields(std::move(fields)) {
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseGood, this);
    content()->addWidget(m_eyebrow);
    const auto body = ToolCardPieces::groupedRowsWithTotals(content(), tr("TOTAL TODAY"), -1, this);
    m_groupsBox = body.rowsBox;
    m_groupsLayout = body.rows;
    m_totals = body.totals;
    m_remainingGap = body.remainingGap;
    m_remaining = body.remaining;
    apply();
}

void LogResultCard::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

void LogResultCard::apply() {
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    // The spoken summary of the whole card sits on the eyebrow label, not on the card widget.
    m_eyebrow->setAccessibleName(d.accessibleLabel);

    // A flat picture of the layout: "#" plus the group key, then id@position for each entry. A
    // group "x" holding entries a and b at positions 0 and 2 gives "#x", "a@0", "b@2". The
    // position keeps entries with equal ids apart, and a moved entry forces a rebuild.
    QStringList keys;
    for (const Group& group : d.groups) {
        keys.append(QStringLiteral("#") + group.key);
        for (qsizetype position : group.entries)
            keys.append(m_fields.payload.entries.at(position).id + QLatin1Char('@') +
                        QString::number(position));
    }
    if (keys != m_keys) {
        // takeAt() hands over the layout item, which must be deleted here; that does not delete
        // its widget, so the widget is dealt with separately.
        while (QLayoutItem* item = m_groupsLayout->takeAt(0)) {
            // Later: a row's own tap may have brought this redraw.
            if (QWidget* widget = item->widget()) {
                // Hidden at once, because deletion waits for the event loop and the old rows would
                // otherwise stay visible beside the new ones.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        // These pointers refer to rows now due for deletion, so they go before new ones are added.
        m_rows.clear();
        for (const Group& group : d.groups) {
            auto* rows = new QWidget;
            auto* layout = new QVBoxLayout(rows);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            for (qsizetype i = 0; i < group.entries.size(); ++i) {
                auto* box = new QWidget(rows);
                auto* boxLayout = new QVBoxLayout(box);
                boxLayout->setContentsMargins(0, 8, 0, 8);
                auto* row = new LogResultEntryRow(
                    {m_fields.payload.entries.at(group.entries.at(i)), m_fields.entriesTappable},
                    box);
                connect(row, &LogResultEntryRow::tapped, this, &LogResultCard::entryTapped);
                boxLayout->addWidget(row);
                layout->addWidget(box);
                m_rows.append(row);
                // Separators go between rows only: three entries get two.
                if (i + 1 < group.entries.size())
                    layout->addWidget(new ToolCardSeparator(PulseColor::PulseLineSoft, rows));
            }
            m_groupsLayout->addWidget(
                new MealSection({group.titleKey, group.subtotal}, rows, m_groupsBox));
        }
        m_keys = keys;
    } else {
        // Equal keys mean the same groups and entries in the same order, so widgets can be matched
        // by counting. m_rows is one list across all sections, so row is not reset: after a group
        // of two, the next group starts at index 2.
        qsizetype row = 0;
        qsizetype section = 0;
        for (const Group& group : d.groups) {
            // The cast is checked before use, and section advances either way, so an item that is
            // not a section is skipped without shifting the rest.
            if (auto* item = m_groupsLayout->itemAt(section++);
                item && qobject_cast<MealSection*>(item->widget()))
                static_cast<MealSection*>(item->widget())
                    ->setFields({group.titleKey, group.subtotal});
            for (qsizetype position : group.entries)
                m_rows.at(row++)->setFields(
                    {m_fields.payload.entries.at(position), m_fields.entriesTappable});
        }
    }
    m_totals->setVisible(d.totals.has_value());
    if (d.totals)
        m_totals->setFields(*d.totals);
    m_remainingGap->setVisible(d.remaining.has_value());
    m_remaining->setVisible(d.remaining.has_value());
    if (d.remaining)
        m_remaining->setFields(*d.remaining);
    // Tells the parent layout that the size hint may have changed, as rows, totals or the
    // remaining line can come and go.
    updateGeometry();
}
