/*
 * Tests the choice of training types for a checkup field as plain model logic, with no backend or
 * event loop. A picker is built from inputs, seeded once, changed by toggles and read back through
 * confirmed(), which leaves out ids that the chosen category already covers. The summary functions
 * work on similar inputs to give the control's text and tint, and they also prepare the inputs for
 * the picker. Much of the checking concerns the difference between a missing category and an empty
 * one.
 */
#include "health/TrainingLinkPickerModel.h"
#include "health/TrainingLinkSummary.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Linking a checkup field to training: the picker's seeding, taps and
// "Done", and the control's summary, tint and suggestion.

namespace {

// Leaving out the category gives nullopt, which is distinct from passing an empty string.
TrainingTypeItem type(const QString& id, const QString& name,
                      const std::optional<QString>& category = std::nullopt) {
    TrainingTypeItem item;
    item.id = id;
    item.name = name;
    item.category = category;
    return item;
}

// Holds the edge cases on purpose: "Strength" and "strength" differ only by case, Walk has no
// category and Stretch an empty one. Tests also index into this list (0 is Bench, 4 is Walk, 5 is
// Stretch), so add new types at the end.
const QList<TrainingTypeItem> kTypes{
    type("bench", "Bench", "Strength"),
    type("squat", "Squat", "Strength"),
    type("curl", "Curl", "strength"),
    type("run", "Run", "Cardio"),
    type("walk", "Walk"),
    type("stretch", "Stretch", ""),
};

QSet<QString> setOf(const QStringList& list) {
    return {list.cbegin(), list.cend()};
}

} // namespace

TEST(TrainingLinkTest, ThePickerSeedsFromTheLinkElseTheSuggestion) {
    struct Case {
        const char* what;
        TrainingLinkPickerModel::Inputs inputs;
        QSet<QString> ids;
        std::optional<QString> category;
    };
    const TrainingLinkPickerModel::Suggestion suggestion{{"run"}, "Cardio"};
    // Any id or a non-empty category counts as a link and shuts out the suggestion. An empty
    // category alone does not, but next to an id it is kept as "" and not turned into nullopt, as
    // the last case shows.
    const QList<Case> cases{
        {"link wins", {kTypes, {"bench"}, std::nullopt, suggestion}, {"bench"}, std::nullopt},
        {"category link wins", {kTypes, {}, "Cardio", suggestion}, {}, "Cardio"},
        {"empty category is no link", {kTypes, {}, "", suggestion}, {"run"}, "Cardio"},
        {"suggestion without a link", {kTypes, {}, std::nullopt, suggestion}, {"run"}, "Cardio"},
        {"nothing", {kTypes, {}, std::nullopt, std::nullopt}, {}, std::nullopt},
        {"ids with an empty category keep it",
         {kTypes, {"walk"}, "", std::nullopt},
         {"walk"},
         QString("")},
    };
    for (const Case& c : cases) {
        TrainingLinkPickerModel picker(c.inputs);
        picker.seed();
        EXPECT_EQ(picker.selectedTypeIds(), c.ids) << c.what;
        EXPECT_EQ(picker.selectedCategory(), c.category) << c.what;
        // Toggling bench changes the selection in every case: it removes bench from {"bench"} and
        // adds it to the other sets. A second seeding that took effect would restore the expected
        // ids and fail the check below.
        picker.toggleType("bench");
        picker.seed(); // once only
        EXPECT_NE(picker.selectedTypeIds(), c.ids) << c.what;
    }
}

TEST(TrainingLinkTest, AWholeGroupCoversWhatDoneDropsAndRowsShowIt) {
    // "gone" is not in the catalogue. It must survive to the confirmed link, so that an id unknown
    // to the picker is not lost by opening it and pressing "Done".
    TrainingLinkPickerModel picker({kTypes, {"bench", "curl", "run", "gone"}, std::nullopt, {}});
    picker.seed();
    // Groups: exact categories, collated; "Other" last without a whole-group row.
    QStringList keys;
    for (const auto& group : picker.groups())
        keys << group.category;
    // Four groups: Cardio, Strength, strength and Other. Grouping respects case, and Walk and
    // Stretch share Other.
    ASSERT_EQ(keys.size(), 4);
    EXPECT_EQ(keys[0], QStringLiteral("Cardio"));
    EXPECT_EQ(keys.last(), TrainingTypeSections::otherLabel());
    EXPECT_FALSE(TrainingLinkPickerModel::hasWholeGroupRow(keys.last()));

    picker.toggleGroup("Strength");
    // Members ignoring case leave the picks: both "Strength" and "strength".
    EXPECT_EQ(picker.selectedTypeIds(), setOf({"run", "gone"}));
    // Every row that "Done" covers shows checked and covered.
    for (const char* id : {"bench", "squat", "curl"}) {
        // Dereferencing the result is valid only because all three ids are in kTypes; keep the two
        // lists in step.
        const TrainingTypeItem& t =
            *std::find_if(kTypes.begin(), kTypes.end(), [&](const auto& x) { return x.id == id; });
        EXPECT_TRUE(picker.isCovered(t)) << id;
        EXPECT_TRUE(picker.isChecked(t)) << id;
    }
    auto link = picker.confirmed();
    EXPECT_EQ(setOf(link.typeIds), setOf({"run", "gone"}));
    EXPECT_EQ(link.category, QStringLiteral("Strength"));

    // Choosing it again clears it and restores no picks.
    picker.toggleGroup("Strength");
    EXPECT_EQ(picker.selectedCategory(), std::nullopt);
    EXPECT_FALSE(picker.isChecked(kTypes[0]));
    // Another group replaces the first.
    picker.toggleGroup("Strength");
    picker.toggleGroup("Cardio");
    link = picker.confirmed();
    EXPECT_EQ(link.category, QStringLiteral("Cardio"));
    // Starting from {"run", "gone"}, choosing Cardio covers Run and drops it, which leaves the
    // unknown id alone.
    EXPECT_EQ(setOf(link.typeIds), setOf({"gone"}));
}

TEST(TrainingLinkTest, AnEmptyCategoryCoversTheTypesWithoutOne) {
    TrainingLinkPickerModel picker({kTypes, {"walk", "run"}, "", {}});
    picker.seed();
    EXPECT_TRUE(picker.isChecked(kTypes[5])); // "Stretch", category ""
    EXPECT_TRUE(picker.isCovered(kTypes[4])); // "Walk", no category
    const auto link = picker.confirmed();
    // Walk has no category, so the empty category covers it and it is dropped from the ids. Run
    // belongs to Cardio and stays.
    EXPECT_EQ(link.typeIds, QStringList{"run"});
    EXPECT_EQ(link.category, QString(""));

    // Seeded with a category and two of its types: un-choosing the group
    // leaves the two picked one by one.
    TrainingLinkPickerModel both({kTypes, {}, std::nullopt, {{{"bench", "squat"}, "Strength"}}});
    // Seeding takes over the ids and the category side by side. It does not remove the group's
    // members from the picks as choosing a group by hand does, so bench and squat are still there
    // after the toggle.
    both.seed();
    both.toggleGroup("Strength");
    EXPECT_EQ(setOf(both.confirmed().typeIds), setOf({"bench", "squat"}));
    EXPECT_EQ(both.confirmed().category, std::nullopt);
}

TEST(TrainingLinkTest, TheControlSummarisesTheLinkOrTheSuggestion) {
    using Tint = TrainingLinkSummary::Tint;
    using Link = DayCheckupTrainingLink;
    // Text and tint are judged separately. Ids that match no known type read "None" but are still
    // tinted as linked, and a suggestion with names only is shown as text yet gets no tint.
    struct Case {
        const char* what;
        TrainingLinkSummary::Inputs inputs;
        QString summary;
        Tint tint;
        bool suggestionPassed;
    };
    // The "+n" counts differently in the two forms. Beside a category it counts all ids, known or
    // not: run, x and y give "+3". Without one, the first known type is named and only the other
    // known ones count: bench, x and run give "Bench +1".
    const QList<Case> cases{
        {"nothing", {kTypes, {}, std::nullopt, std::nullopt}, "None", Tint::none, false},
        {"category and three ids",
         {kTypes, {"run", "x", "y"}, "Strength", std::nullopt},
         "All Strength +3",
         Tint::linked,
         false},
        {"empty category counts as none",
         {kTypes, {"run"}, "", std::nullopt},
         "Run",
         Tint::linked,
         false},
        {"ids none known",
         {kTypes, {"x", "y"}, std::nullopt, Link{{"run"}, {"Run"}, {}}},
         "None",
         Tint::linked,
         false},
        {"two of three known",
         {kTypes, {"bench", "x", "run"}, std::nullopt, std::nullopt},
         "Bench +1",
         Tint::linked,
         false},
        {"suggested ids and names",
         {kTypes, {}, std::nullopt, Link{{"run"}, {"Run"}, "Cardio"}},
         "Suggest: Run",
         Tint::suggested,
         true},
        {"suggested names only",
         {kTypes, {}, std::nullopt, Link{{}, {"Run"}, std::nullopt}},
         "Suggest: Run",
         Tint::none,
         false},
        {"suggested category only",
         {kTypes, {}, std::nullopt, Link{{}, {}, "Cardio"}},
         "Suggest: Cardio",
         Tint::suggested,
         true},
        {"suggested empty category",
         {kTypes, {}, std::nullopt, Link{{}, {}, ""}},
         "Suggest: ",
         Tint::none,
         false},
        {"suggestion with nothing",
         {kTypes, {}, std::nullopt, Link{{}, {}, std::nullopt}},
         "None",
         Tint::none,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrainingLinkSummary::summaryText(c.inputs), c.summary) << c.what;
        EXPECT_EQ(TrainingLinkSummary::tint(c.inputs), c.tint) << c.what;
        const auto picker = TrainingLinkSummary::pickerInputs(c.inputs);
        // In these cases the suggestion reaches the picker exactly when the tint is suggested:
        // there is no link, and the suggestion has ids or a non-empty category. Names alone would
        // give the picker nothing to tick.
        EXPECT_EQ(picker.suggestion.has_value(), c.suggestionPassed) << c.what;
        EXPECT_EQ(picker.initialTypeIds, setOf(c.inputs.typeIds)) << c.what;
        // The stored category is passed on unchanged, even when empty; treating "" as no link is
        // left to the picker's seeding.
        EXPECT_EQ(picker.initialCategory, c.inputs.category) << c.what;
    }
}
