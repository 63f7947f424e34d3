/*
 * Feeds JSON through the real decoders and compares what slots, moves, the summary card and the
 * past-day history make of the same kinds of entries. Meal names come in several cases, with
 * blanks, with accents or missing, because the rules part ways exactly there. Later tests follow
 * one set of amounts through per-entry and per-sum rounding, and check the limits that decide
 * whether a day's targets were hit. A change that merges two of these rules should be expected to
 * break a test here.
 */
#include "day/DayScreenWorld.h"
#include "day/DaySummary.h"
#include "day/PastDayHistory.h"
#include "day/SlotCardChrome.h"
#include "day/SlotQueue.h"

#include <gtest/gtest.h>

// The four meal rules of the day screen differ on purpose: slots claim
// entries trimmed and in one canonical form; a move sends the slot's meal
// type untrimmed; the summary card and the past-day history group by
// lower-cased keys in two different orders. And figures are rounded per entry
// or per sum, depending on where they show.

namespace {

DaySlotInstance slotOf(const QJsonObject& json) {
    return DaySlotInstance::fromJson(JsonReader(json));
}

// The energy is per 100 g, so the default amount gives the figure as it stands. The id is the same
// for each entry built here, so this is meant for tests that look at one entry at a time. Without
// a meal type the entry has no meal at all, which is not the same as a blank one.
DayPlanEntry entryOf(const std::optional<QString>& mealType, std::optional<double> amount = 100,
                     double kcal = 100) {
    return DayPlanEntry::fromJson(
        JsonReader(DayJson::entry(QStringLiteral("e"), mealType, amount, true, "Food", kcal)));
}

// One spelling uses a single code point for the accented letter, the other a plain "a" followed by
// a combining accent. They look the same but compare as different strings until they are
// normalised.
const QString composedPranz = QStringLiteral("pr\u00e2nz");
const QString decomposedPranz = QStringLiteral("pra\u0302nz");

} // namespace

TEST(DayMealRulesTest, CanonicalMealTypeReadsTheKnownNamesInTheirLanguages) {
    // Blanks and line ends around the name are removed, case is ignored beyond ASCII, and both
    // accent spellings are accepted. A name outside the known ones gives no value, so the caller
    // can tell it from a real meal.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("  Mic Dejun\n"), QStringLiteral("breakfast")},
        {QStringLiteral("PR\u00c2NZ"), QStringLiteral("lunch")},
        {decomposedPranz, QStringLiteral("lunch")},
        {QStringLiteral("Cin\u0103"), QStringLiteral("dinner")},
        {QStringLiteral("gustare"), QStringLiteral("snack")},
        {QStringLiteral("Brunch"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SlotCardChrome::canonicalMealType(name), expected) << name.toStdString();
}

TEST(DayMealRulesTest, SlotsClaimEntriesByTrimmedCanonicalKeys) {
    struct Case {
        const char* what;
        QJsonObject slot;
        std::optional<QString> entryMeal;
        bool claimed;
    };
    // The slot's key is its meal type, or its name if the meal type is missing or blank. Keys are
    // compared as text after trimming and case folding: " LUNCH " matches "lunch", but "Mic dejun"
    // does not match "breakfast", although canonicalMealType treats them as one meal. Slots that
    // are not meals claim nothing, even when their name fits.
    const QList<Case> cases{
        {"same meal type, other case and blanks",
         DayJson::slot("s", "meal", "Lunch", "upcoming", QStringLiteral(" LUNCH ")),
         QStringLiteral("lunch"), true},
        {"composed and decomposed spellings", DayJson::slot("s", "meal", composedPranz),
         decomposedPranz, true},
        {"a blank meal type falls back to the name",
         DayJson::slot("s", "meal", "Dinner", "upcoming", QStringLiteral("  ")),
         QStringLiteral("dinner"), true},
        {"no synonyms: the name is not made canonical", DayJson::slot("s", "meal", "Mic dejun"),
         QStringLiteral("breakfast"), false},
        {"an entry without a meal type is never claimed", DayJson::slot("s", "meal", "Lunch"),
         std::nullopt, false},
        {"a blank entry meal type is never claimed", DayJson::slot("s", "meal", "Lunch"),
         QStringLiteral("   "), false},
        {"training slots claim nothing", DayJson::slot("s", "training", "Lunch"),
         QStringLiteral("lunch"), false},
        {"checkup slots claim nothing", DayJson::slot("s", "checkup", "Lunch"),
         QStringLiteral("lunch"), false},
    };
    for (const Case& c : cases) {
        const DaySlotInstance slot = slotOf(c.slot);
        const DayPlanEntry entry = entryOf(c.entryMeal);
        EXPECT_EQ(SlotCardChrome::matchingPlanEntries({entry}, slot).size(), c.claimed ? 1 : 0)
            << c.what;
        // The two functions have to stay exact opposites for a single slot, or an entry would land
        // in both places or in neither.
        EXPECT_EQ(SlotCardChrome::isUnscheduledEntry(entry, {slot}), !c.claimed) << c.what;
    }
    EXPECT_TRUE(SlotCardChrome::isUnscheduledEntry(entryOf(QStringLiteral("lunch")), {}));
}

TEST(DayMealRulesTest, AMoveSendsTheSlotMealTypeUntrimmedOrTheNameLowerCased) {
    struct Case {
        const char* what;
        QJsonObject slot;
        std::optional<QString> entryMeal;
        // No value means the entry already belongs to the slot's meal and there is nothing to
        // send.
        std::optional<QString> target;
    };
    // Case is ignored when deciding whether to move, but not changed in a meal type that is sent:
    // " Dinner" goes out with its blank and its capital. Only the fallback to the slot's name is
    // lower-cased, as in "Snack" to "snack".
    const QList<Case> cases{
        {"same meal in another case: nothing",
         DayJson::slot("s", "meal", "Lunch", "upcoming", QStringLiteral("lunch")),
         QStringLiteral("Lunch"), std::nullopt},
        {"a slot named like the entry's meal: nothing", DayJson::slot("s", "meal", "Lunch"),
         QStringLiteral("Lunch"), std::nullopt},
        {"the name, lower-cased", DayJson::slot("s", "meal", "Snack"), QStringLiteral("lunch"),
         QStringLiteral("snack")},
        {"the meal type as it is, blanks kept",
         DayJson::slot("s", "meal", "Dinner", "upcoming", QStringLiteral(" Dinner")),
         QStringLiteral("lunch"), QStringLiteral(" Dinner")},
        {"an entry without a meal moves", DayJson::slot("s", "meal", "Snack"), std::nullopt,
         QStringLiteral("snack")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotQueue::moveTarget(entryOf(c.entryMeal), slotOf(c.slot)), c.target) << c.what;
}

TEST(DayMealRulesTest, TheSummaryCardGroupsLowerCasedUntrimmedWithSnackAfterDinner) {
    QJsonArray entries;
    int n = 0;
    for (const auto& meal :
         {QJsonValue("Snack"), QJsonValue("other stuff"), QJsonValue("Dinner"), QJsonValue("lunch"),
          QJsonValue("Lunch"), QJsonValue(), QJsonValue("breakfast "), QJsonValue("Breakfast")}) {
        QJsonObject entry = DayJson::entry(QStringLiteral("e%1").arg(n++), std::nullopt, 100, true,
                                           QStringLiteral("Food"), 100);
        // A null stands for an entry without the field, so the key is left out instead of being
        // sent as null.
        if (!meal.isNull())
            entry.insert(QStringLiteral("mealType"), meal);
        entries.append(entry);
    }
    // The totals are zero and the breakdown is empty, so the sections can only come from the
    // entries.
    const QJsonObject output{
        {"entries", entries},
        {"totals", QJsonObject{{"kcal", 0}, {"proteinG", 0}, {"carbsG", 0}, {"fatG", 0}}},
        {"mealBreakdown", QJsonArray{}}};
    const auto payload = GetMealPlanOutput::fromOutput(output);
    ASSERT_TRUE(payload);
    QStringList keys;
    // The loop names a member of the returned summary directly, which keeps that temporary alive
    // until the loop ends.
    for (const auto& section : DaySummary::derive(*payload).sections)
        keys.append(section.key);
    // Eight entries give seven keys, because "lunch" and "Lunch" fall together. "breakfast " keeps
    // its trailing blank and so becomes a group of its own instead of joining "breakfast". The
    // missing meal type becomes "other", and the keys outside the four known meals keep the order
    // in which they first appeared.
    EXPECT_EQ(keys, (QStringList{"breakfast", "lunch", "dinner", "snack", "other stuff", "other",
                                 "breakfast "}));
}

TEST(DayMealRulesTest, PastDayHistoryGroupsWithSnackBeforeDinnerThenTheRestInCodePointOrder) {
    QJsonArray entries;
    int n = 0;
    for (const auto& meal :
         {QJsonValue("Dinner"), QJsonValue("snack"), QJsonValue("brunch"), QJsonValue(),
          QJsonValue("Snack"), QJsonValue("breakfast"), QJsonValue("late night")}) {
        QJsonObject entry = DayJson::entry(QStringLiteral("e%1").arg(n++), std::nullopt, 100, true,
                                           QStringLiteral("Food"), 100);
        if (!meal.isNull())
            entry.insert(QStringLiteral("mealType"), meal);
        entries.append(entry);
    }
    // The history reads a decoded day, not the meal plan payload the summary card takes, so these
    // entries pass through the other decoder.
    const PastDayHistory history =
        PastDayHistory::derive(DayJson::decode(DayJson::day("2024-03-01", {}, entries)));
    QStringList titles;
    QList<qsizetype> sizes;
    for (const auto& group : history.groups) {
        titles.append(group.title);
        sizes.append(group.entries.size());
    }
    // Entries without a meal type come right after the known meals, ahead of "Brunch" and "Late
    // Night", which sort by their keys. Titles have a capital on each word, although the grouping
    // key is lower-case.
    EXPECT_EQ(titles,
              (QStringList{"Breakfast", "Snack", "Dinner", "Other", "Brunch", "Late Night"}));
    // The 2 is "snack" and "Snack" counted together, and the sizes add up to the seven entries
    // given.
    EXPECT_EQ(sizes, (QList<qsizetype>{1, 2, 1, 1, 1, 1}));
}

TEST(DayMealRulesTest, RoundingPerEntryThenSumAgainstSubtotalsOfExactSums) {
    // 120 g at 250 kcal/100 g and 33 g at 52 kcal/100 g: 300 + 17.16.
    const QJsonArray entries{
        DayJson::entry("a", QStringLiteral("lunch"), 120, true, "Rice", 250, 12.3, 0, 0),
        DayJson::entry("b", QStringLiteral("lunch"), 33, true, "Apple", 52, 0, 0, 0),
        DayJson::entry("c", QStringLiteral("lunch"), 150, true, "Bread", 123, 12.3, 0, 0.3),
        DayJson::entry("d", QStringLiteral("lunch"), 150, true, "Bread", 123, 0, 0, 0.3)};
    const DayState state =
        DayJson::decode(DayJson::day("2024-03-01", {DayJson::meal("l", "Lunch", "done")}, entries));
    const DaySlotInstance lunch = state.slots_->first();

    // Per entry: 300 + 17 + 185 + 185 = 687 (184.5 rounds away from zero).
    EXPECT_EQ(SlotQueue::answeredDetail(lunch, state), QStringLiteral("687 kcal"));
    // The slot's detail, its planned figure and the past-day group must agree, so they share the
    // rounding per entry and show one kcal more than the summary card does for the same food.
    EXPECT_EQ(SlotQueue::plannedKcal(lunch, state), 687);
    EXPECT_EQ(PastDayHistory::derive(state).groups.first().kcal, 687);

    // The summary card sums exact values and rounds once: 686.16 -> 686;
    // fat 0.45 + 0.45 = 0.9 -> 1, though each entry's own pill reads 0.
    QJsonObject output{
        {"entries", entries},
        {"totals", QJsonObject{{"kcal", 0}, {"proteinG", 0}, {"carbsG", 0}, {"fatG", 0}}},
        {"mealBreakdown", QJsonArray{}}};
    const auto payload = GetMealPlanOutput::fromOutput(output);
    ASSERT_TRUE(payload);
    const DaySummary summary = DaySummary::derive(*payload);
    EXPECT_EQ(summary.sections.first().subtotal.kcal, 686);
    EXPECT_EQ(summary.sections.first().subtotal.f, 1);
    // Entry 2 is 150 g at 0.3 g of fat per 100 g, which is 0.45 and rounds down when shown alone.
    EXPECT_EQ(DaySummary::line(payload->entries[2]).pills->f, 0);
    EXPECT_EQ(DaySummary::line(payload->entries[2]).pills->p, 18); // 18.45
    // The payload's own totals say 0, so the eaten figure has to be summed from the entries.
    EXPECT_EQ(summary.eaten->kcal, 686);

    // The spoken count keeps "items" for a single entry too.
    output["entries"] = QJsonArray{entries.first()};
    // Decoded again from the changed JSON; the earlier payload still holds the four entries.
    const auto single = GetMealPlanOutput::fromOutput(output);
    ASSERT_TRUE(single);
    EXPECT_TRUE(DaySummary::derive(*single).spokenSummary.startsWith(
        QStringLiteral("Day done. Day summary, 1 items.")))
        << DaySummary::derive(*single).spokenSummary.toStdString();
}

TEST(DayMealRulesTest, TargetsAreHitWithinFiveGramsAndBadOnlyAboveFiftyKcalOver) {
    struct Case {
        double protein;
        qint64 kcal;
        DayHitState expected;
    };
    // The target is 100 g of protein and 2000 kcal. Both 95 and 105 lie exactly 5 g away and are
    // still good, while 105.5 is not. At 110 g the energy decides: 2050 is 50 over and only a
    // warning, and 2051 is bad.
    const QList<Case> cases{
        {105, 2000, DayHitState::good},   {95, 2000, DayHitState::good},
        {105.5, 2000, DayHitState::warn}, {110, 2050, DayHitState::warn},
        {110, 2051, DayHitState::bad},
    };
    const DayMacros targets{2000, 100, 200, 70};
    for (const Case& c : cases) {
        // DayMacros takes the energy first, the reverse of the table's columns. Carbs and fat
        // equal their targets, so protein and energy alone decide the result.
        const DayMacros totals{c.kcal, c.protein, 200, 70};
        EXPECT_EQ(DayState::evaluateHitState(totals, targets), c.expected)
            << c.protein << " g, " << c.kcal << " kcal";
    }
    // A missing figure is not read as 0 g, which would look like a missed target; the day is
    // reported as having no data.
    EXPECT_EQ(DayState::evaluateHitState(DayMacros{2000, std::nullopt, 200, 70}, targets),
              DayHitState::noData);
}
