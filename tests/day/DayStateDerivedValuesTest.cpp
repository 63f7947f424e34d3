/*
 * Checks the values a day computes from its decoded members: the hit state of the macros, checkup
 * completion and lookup, the resolved checkup slot, and whether a tool call refreshes the day. The
 * inputs are built directly in C++, without JSON, so a failure here points at the calculation and
 * not at decoding. Absent input is part of each rule, and the lookups are also tested with
 * duplicate entries, where the first one decides.
 */
#include "day/DayState.h"

#include <gtest/gtest.h>

namespace {

DayMacros macros(std::optional<qint64> kcal, std::optional<double> protein,
                 std::optional<double> carbs, std::optional<double> fat) {
    // Fills the members by position, so the order energy, protein, carbs, fat must match the
    // declaration of DayMacros.
    return {kcal, protein, carbs, fat};
}

} // namespace

TEST(DayStateDerivedValuesTest, HitState) {
    const DayMacros targets = macros(2050, 100, 200, 60);
    struct Case {
        const char* what;
        std::optional<DayMacros> totals;
        std::optional<DayMacros> targets;
        DayHitState expected;
    };
    // A missing side or a missing value that is needed gives noData. If all three grams are within
    // 5 of target the day is good, even at 3000 kcal against 2050. Otherwise energy decides, and
    // only an excess counts: 2100 is 50 over and still warn, 2101 is 51 over and bad, while 1200
    // is far under and stays warn.
    const Case cases[] = {
        {"no totals", std::nullopt, targets, DayHitState::noData},
        {"no targets", macros(2050, 100, 200, 60), std::nullopt, DayHitState::noData},
        {"target fat unknown", macros(2050, 100, 200, 60), macros(2050, 100, 200, std::nullopt),
         DayHitState::noData},
        {"total energy unknown", macros(std::nullopt, 100, 200, 60), targets, DayHitState::noData},
        {"grams within 5, energy far off", macros(3000, 105, 195, 65), targets, DayHitState::good},
        {"protein 5.5 over", macros(2050, 105.5, 200, 60), targets, DayHitState::warn},
        {"50 kcal over, grams off", macros(2100, 120, 200, 60), targets, DayHitState::warn},
        {"51 kcal over, grams off", macros(2101, 120, 200, 60), targets, DayHitState::bad},
        {"far under, grams off", macros(1200, 50, 100, 30), targets, DayHitState::warn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayState::evaluateHitState(c.totals, c.targets), c.expected) << c.what;
}

TEST(DayStateDerivedValuesTest, CheckupSlotCompletionUsesTheFirstEntry) {
    const auto completion = [](std::optional<QString> key,
                               const QList<DayCheckupSlotCompletion>& entries) {
        // Both arguments are passed in, so no complete checkup object is needed.
        return DayCheckupToday::completionForSlot(key, entries);
    };
    const QString morning = QStringLiteral("morning");
    const auto entry = [&](qint64 expected, qint64 filled) {
        return DayCheckupSlotCompletion{morning, expected, filled};
    };
    EXPECT_EQ(completion(std::nullopt, {entry(2, 2)}), DayCheckupCompletion::untouched());
    EXPECT_EQ(completion(QStringLiteral("evening"), {entry(2, 2)}),
              DayCheckupCompletion::untouched());
    // With nothing expected the slot stays untouched, even though 3 values are filled.
    EXPECT_EQ(completion(morning, {entry(0, 3)}), DayCheckupCompletion::untouched());
    EXPECT_EQ(completion(morning, {entry(2, 0)}), DayCheckupCompletion::untouched());
    EXPECT_EQ(completion(morning, {entry(2, 1)}), DayCheckupCompletion::partial(1, 2));
    // More filled than expected still counts as complete; the excess is not reported.
    EXPECT_EQ(completion(morning, {entry(2, 3)}), DayCheckupCompletion::complete());
    // The first entry for the key wins, so the later 2 of 2 does not lift the result to complete.
    EXPECT_EQ(completion(morning, {entry(2, 1), entry(2, 2)}), DayCheckupCompletion::partial(1, 2));
}

TEST(DayStateDerivedValuesTest, CheckupValueOfTheFirstEntry) {
    const QList<DayCheckupValue> values{{QStringLiteral("sleep"), QStringLiteral("7"), {}},
                                        {QStringLiteral("sleep"), QStringLiteral("8"), {}}};
    // The key occurs twice and the earlier value, "7", is returned.
    EXPECT_EQ(DayCheckupToday::valueForKey(QStringLiteral("sleep"), values), QStringLiteral("7"));
    EXPECT_EQ(DayCheckupToday::valueForKey(QStringLiteral("mood"), values), std::nullopt);
    EXPECT_EQ(DayCheckupToday::valueForKey(QStringLiteral("sleep"), {}), std::nullopt);
}

TEST(DayStateDerivedValuesTest, ResolvedCheckupSlot) {
    DayCheckupField field;
    // A field with no slot text resolves to morning, the same fallback that unrecognised text gets
    // below.
    EXPECT_EQ(field.resolvedSlot(), DayCheckupSlot::morning);
    // Matching is case-sensitive, so "Evening" is not evening and falls back to morning like
    // "noon" does.
    for (const auto& [text, slot] :
         {std::pair{"evening", DayCheckupSlot::evening}, std::pair{"both", DayCheckupSlot::both},
          std::pair{"Evening", DayCheckupSlot::morning},
          std::pair{"noon", DayCheckupSlot::morning}}) {
        field.slot = QString::fromLatin1(text);
        EXPECT_EQ(field.resolvedSlot(), slot) << text;
    }
}

TEST(DayStateDerivedValuesTest, ToolCallsThatRefreshTheDay) {
    const QString logWeight = QStringLiteral("logWeight");
    // Pins the size of the default list, so adding or removing a default name needs a change here
    // as well.
    EXPECT_EQ(defaultRefreshToolNames().size(), 23);
    EXPECT_TRUE(DayState::refreshesAfterTool(std::nullopt, logWeight));
    EXPECT_FALSE(DayState::refreshesAfterTool(std::nullopt, QStringLiteral("searchFoods")));

    DayState day;
    // A day that carries no list of its own uses the defaults, as having no day does.
    EXPECT_TRUE(DayState::refreshesAfterTool(day, logWeight));
    day.refreshOnToolCalls = QList<QString>();
    // A present but empty list means that no tool refreshes the day. It must not be mistaken for
    // an absent list, which brings in the defaults.
    EXPECT_FALSE(DayState::refreshesAfterTool(day, logWeight));
    day.refreshOnToolCalls = QList<QString>{QStringLiteral("searchFoods")};
    EXPECT_TRUE(DayState::refreshesAfterTool(day, QStringLiteral("searchFoods")));
    // The list of the day replaces the defaults and does not extend them, so logWeight no longer
    // counts.
    EXPECT_FALSE(DayState::refreshesAfterTool(day, logWeight));
}
