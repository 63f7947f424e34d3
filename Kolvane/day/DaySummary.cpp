/*
 * Turns a meal plan into what the day summary shows: sections by meal, totals for eaten and
 * planned food, and a spoken text. derive() groups the entries first, then orders the groups, then
 * gives each a subtotal. The meal filter narrows the sections only; the day totals, the done flag
 * and the item count cover all entries of the payload. An entry counts as eaten when it is
 * verified. line() prepares a single entry with the same arithmetic.
 */
#include "day/DaySummary.h"

#include "day/SlotCardChrome.h"

namespace {

// Running totals in full precision. They are rounded once, in rounded(), so that small amounts are
// not lost entry by entry.
struct Sums {
    double p = 0;
    double f = 0;
    double c = 0;
    double kcal = 0;

    void add(const GetMealPlanOutput::Entry& entry) {
        // Food values are per 100 g: 150 g of a food with 20 g protein adds 20 * 150 / 100 = 30.
        // An entry without an amount adds nothing.
        const double grams = entry.amountG.value_or(0);
        p += entry.food.proteinG * grams / 100;
        f += entry.food.fatG * grams / 100;
        c += entry.food.carbsG * grams / 100;
        kcal += entry.food.kcalPer100g * grams / 100;
    }
    DaySummary::Figures rounded() const {
        return {SlotCardChrome::roundedWhole(p), SlotCardChrome::roundedWhole(f),
                SlotCardChrome::roundedWhole(c), SlotCardChrome::roundedWhole(kcal)};
    }
};

// Speaks the calories first, unlike the member order of Figures, so the arguments must follow the
// text.
QString describe(const DaySummary::Figures& figures) {
    return QStringLiteral("%1 kilocalories, %2 grams protein, %3 grams fat, %4 grams carbs.")
        .arg(figures.kcal)
        .arg(figures.p)
        .arg(figures.f)
        .arg(figures.c);
}

} // namespace

DaySummary DaySummary::derive(const GetMealPlanOutput& payload) {
    DaySummary summary;
    // Lower-cased like the entry keys below, so the filter matches in any spelling of case.
    const std::optional<QString> filter = payload.displayMealFilter
                                              ? std::optional(payload.displayMealFilter->toLower())
                                              : std::nullopt;
    QList<Section> groups; // in order of first appearance
    for (const GetMealPlanOutput::Entry& entry : payload.entries) {
        const QString key = entry.mealType ? entry.mealType->toLower() : QStringLiteral("other");
        if (filter && key != *filter)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Section& section) { return section.key == key; });
        if (group == groups.end()) {
            groups.append(Section{key, {}, {}});
            // Appending can move the list's storage, so the iterator is taken again instead of
            // reusing the old one.
            group = groups.end() - 1;
        }
        group->items.append(entry);
    }
    const QStringList fixed{QStringLiteral("breakfast"), QStringLiteral("lunch"),
                            QStringLiteral("dinner"), QStringLiteral("snack")};
    for (const QString& key : fixed) {
        for (const Section& group : groups) {
            if (group.key == key)
                summary.sections.append(group);
        }
    }
    // Meal types outside the fixed four follow in order of first appearance, including "other" for
    // entries without a type.
    for (const Section& group : groups) {
        if (!fixed.contains(group.key))
            summary.sections.append(group);
    }

    for (Section& section : summary.sections) {
        const auto row = std::find_if(
            payload.mealBreakdown.begin(), payload.mealBreakdown.end(),
            [&](const GetMealPlanOutput::MealRow& meal) { return meal.mealType == section.key; });
        // A row in the plan's own breakdown takes precedence over adding up the entries.
        if (row != payload.mealBreakdown.end()) {
            section.subtotal = {SlotCardChrome::roundedWhole(row->verifiedP),
                                SlotCardChrome::roundedWhole(row->verifiedF),
                                SlotCardChrome::roundedWhole(row->verifiedC),
                                SlotCardChrome::roundedWhole(row->verifiedKcal)};
        } else {
            Sums sums;
            for (const GetMealPlanOutput::Entry& entry : section.items) {
                // Only verified entries count, so a section with nothing eaten yet gets a subtotal
                // of zeros.
                if (entry.verified)
                    sums.add(entry);
            }
            section.subtotal = sums.rounded();
        }
    }

    Sums eaten;
    Sums planned;
    bool anyEaten = false;
    bool anyPlanned = false;
    for (const GetMealPlanOutput::Entry& entry : payload.entries) {
        if (entry.verified) {
            eaten.add(entry);
            anyEaten = true;
        } else {
            planned.add(entry);
            anyPlanned = true;
        }
    }
    // The totals stay unset when no entry belongs to them, which keeps "nothing eaten" apart from
    // eaten food that sums to 0.
    if (anyEaten)
        summary.eaten = eaten.rounded();
    if (anyPlanned)
        summary.planned = planned.rounded();
    // An empty plan is not a finished day, hence the check for entries as well.
    summary.dayDone = !payload.entries.isEmpty() && !anyPlanned;

    QStringList parts;
    if (summary.dayDone)
        parts.append(tr("Day done."));
    // The word stays plural for every count, one entry included.
    parts.append(QStringLiteral("Day summary, %1 items.").arg(payload.entries.size()));
    if (summary.eaten)
        parts.append(QStringLiteral("Eaten: ") + describe(*summary.eaten));
    if (summary.planned)
        parts.append(QStringLiteral("Planned: ") + describe(*summary.planned));
    summary.spokenSummary = parts.join(u' ');
    return summary;
}

DaySummary::Line DaySummary::line(const GetMealPlanOutput::Entry& entry) {
    Line line;
    const qint64 grams = SlotCardChrome::roundedWhole(entry.amountG.value_or(0));
    // Without an amount there are no figures to show, so the pills stay unset and the label says
    // so in words.
    if (entry.amountG) {
        Sums sums;
        sums.add(entry);
        line.pills = sums.rounded();
        line.accessibleLabel = QStringLiteral("Edit %1, %2 grams").arg(entry.food.name).arg(grams);
    } else {
        line.accessibleLabel = QStringLiteral("Edit ") + entry.food.name + QStringLiteral(", ") +
                               tr("amount set by AI when we plan");
    }
    // `grams` is 0 here when the entry has no amount.
    line.context = {entry.id, entry.food.name, grams, entry.mealType, entry.verified};
    return line;
}
