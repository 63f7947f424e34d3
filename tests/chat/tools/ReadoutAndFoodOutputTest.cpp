/*
 * Runs small JSON fixtures through the readers for macro targets, the meal plan, food details,
 * USDA lookups and confirmed foods, and fixes where each is strict and where it is lenient. A
 * reader returns an optional: a fault it does not tolerate empties the whole result, while
 * tolerated gaps become defaults or empty fields. The lookup and the confirmed food combine two
 * sources, the tool's input and its output, so their build helpers take both. Meal grouping and
 * the serving line are plain functions without JSON and are checked by tables of values.
 */
#include "chat/tools/ConfirmFoodAddOutput.h"
#include "chat/tools/GetFoodDetailsOutput.h"
#include "chat/tools/GetMacroTargetsOutput.h"
#include "chat/tools/LookupUsdaFoodOutput.h"
#include "chat/tools/MealGroups.h"
#include "chat/tools/ToolJsonText.h"
#include "day/GetMealPlanOutput.h"

#include <gtest/gtest.h>

#include <limits>

// The result models the first set of cards reads, from tool JSON as the
// stream brings it.

TEST(ReadoutAndFoodOutputTest, MealGroupsShareOneKeyRuleAndPlaceOtherPerCard) {
    using MealGroups::OtherPlace;
    const auto keysOf = [](const QList<std::optional<QString>>& types, OtherPlace place) {
        QStringList keys;
        for (const auto& group : MealGroups::group(types, place))
            keys.append(group.key);
        return keys;
    };
    const std::optional<QString> none;
    struct Case {
        const char* name;
        QList<std::optional<QString>> types;
        QStringList plan; // "other" where it first occurs
        QStringList log;  // "other" last
    };
    // The day's usual meals come first in day order, then the remaining groups. Missing types and
    // "Other" share the key "other", and its place is what differs between the two cards: a
    // missing type followed by "brunch" gives other, brunch for the plan and brunch, other for the
    // log. Empty text is not missing and keeps a group of its own.
    const Case cases[] = {
        {"day order first",
         {"lunch", "snack", "breakfast"},
         {"breakfast", "lunch", "snack"},
         {"breakfast", "lunch", "snack"}},
        {"letter case folds", {"Lunch", "lunch", "LUNCH"}, {"lunch"}, {"lunch"}},
        {"missing and Other join",
         {none, "Other", "dinner"},
         {"dinner", "other"},
         {"dinner", "other"}},
        {"brunch before a missing type",
         {"brunch", none, "breakfast"},
         {"breakfast", "brunch", "other"},
         {"breakfast", "brunch", "other"}},
        {"a missing type before brunch",
         {none, "brunch"},
         {"other", "brunch"},
         {"brunch", "other"}},
        {"empty text is its own group", {"", "snack"}, {"snack", ""}, {"snack", ""}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keysOf(c.types, OtherPlace::whereItOccurs), c.plan);
        EXPECT_EQ(keysOf(c.types, OtherPlace::last), c.log);
    }
    // Within a group the items keep their order.
    const auto groups = MealGroups::group({"LUNCH", "breakfast", "lunch"}, OtherPlace::last);
    ASSERT_EQ(groups.size(), 2);
    // positions are indexes into the list passed in, so the caller can find its own items: "LUNCH"
    // at 0 and "lunch" at 2 fold into one group.
    EXPECT_EQ(groups[1].positions, (QList<qsizetype>{0, 2}));
}

TEST(ReadoutAndFoodOutputTest, MacroTargetsReadStrictlyAndRoundKcalOnce) {
    const auto build = [](const char* json) {
        return GetMacroTargetsOutput::fromToolOutput(toolJson(json));
    };
    // An empty object is a valid answer with no targets, in contrast to an empty array or null,
    // which give no model.
    const auto empty = build("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->current);
    EXPECT_TRUE(empty->history.isEmpty());
    EXPECT_TRUE(build(R"({"history":null})"));

    // The dates are taken as plain text, so "x" and the empty text pass. Kcal becomes a whole
    // number with halves away from zero, 1799.5 to 1800 and -0.5 to -1, while protein keeps its
    // fraction. 1799.49 must give 1799: rounding first to one decimal would make it 1799.5 and
    // then 1800.
    const auto model = build(
        R"({"current":{"id":"t3","effectiveDate":"2025-03-01","kcal":1799.5,"proteinG":150.4,"carbsG":250.5,"fatG":70},
            "history":[{"id":"t2","effectiveDate":"x","kcal":-0.5,"proteinG":1,"carbsG":2,"fatG":3},
                       {"id":"t1","effectiveDate":"","kcal":1799.49,"proteinG":1,"carbsG":2,"fatG":3}],
            "extra":[1,2]})");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->current->kcal, 1800);
    EXPECT_EQ(model->current->proteinG, 150.4);
    ASSERT_EQ(model->history.size(), 2);
    EXPECT_EQ(model->history[0].id, QStringLiteral("t2"));
    EXPECT_EQ(model->history[0].kcal, -1);
    EXPECT_EQ(model->history[1].kcal, 1799);

    const char* none[] = {
        R"({"history":[{"id":"t1","kcal":1,"proteinG":1,"carbsG":2,"fatG":3}]})", // no date
        R"({"current":{"id":"t","effectiveDate":"d","kcal":"2000","proteinG":1,"carbsG":2,"fatG":3}})",
        R"({"current":{"id":"t","effectiveDate":"d","kcal":1e300,"proteinG":1,"carbsG":2,"fatG":3}})",
        R"([])",
        R"("targets")",
        R"(null)",
        R"(3)",
    };
    for (const char* json : none)
        EXPECT_FALSE(build(json)) << json;
}

TEST(ReadoutAndFoodOutputTest, MealPlanReadoutReadsStrictly) {
    const auto build = [](const QByteArray& json) {
        return GetMealPlanOutput::fromToolOutput(toolJson(json));
    };
    // Left without its closing brace so that a case can add members to the food; whoever uses it
    // closes the food and the entry, as the "}}]" below does.
    const QByteArray food =
        R"({"name":"Oats","kcalPer100g":380,"proteinG":13,"carbsG":60,"fatG":7)";
    const QByteArray totals = R"("totals":{"kcal":1,"proteinG":2,"carbsG":3,"fatG":4})";
    // The date is not checked for being a calendar day. An absent mealType, amountG or micros
    // leaves that field empty without costing the model.
    const auto model =
        build(R"({"date":"not a day","entries":[{"id":"e1","verified":false,"food":)" + food +
              R"(}}],)" + totals + R"(,"mealBreakdown":[]})");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->date, QStringLiteral("not a day"));
    EXPECT_FALSE(model->entries[0].mealType);
    EXPECT_FALSE(model->entries[0].amountG);
    EXPECT_FALSE(model->entries[0].food.micros);

    const QByteArray none[] = {
        R"({"entries":[],)" + totals + "}", // no meal breakdown
        R"({"entries":[{"id":"e1","verified":1,"food":)" + food + R"(}}],)" + totals +
            R"(,"mealBreakdown":[]})", // verified as a number
        R"({"entries":[{"id":"e1","verified":true,"food":)" + food +
            R"(,"micros":{"iron":null}}}],)" + totals + R"(,"mealBreakdown":[]})",
        R"([])",
        R"(null)",
    };
    for (const QByteArray& json : none)
        EXPECT_FALSE(build(json)) << json.constData();
}

TEST(ReadoutAndFoodOutputTest, FoodDetailsRowsAndMicronutrients) {
    const auto build = [](const char* json) {
        return GetFoodDetailsOutput::fromToolOutput(toolJson(json));
    };
    // The foods may come as a bare array or under rows or results in an object. With just id and
    // name the source defaults to user and the kcal to 0, while the optional fields stay empty.
    const auto bare = build(R"([{"id":"f1","name":"Oats"}])");
    ASSERT_TRUE(bare);
    ASSERT_EQ(bare->foods.size(), 1);
    const GetFoodDetailsOutput::Food& f = bare->foods[0];
    EXPECT_EQ(f.source, GetFoodDetailsOutput::Source::user);
    EXPECT_EQ(f.kcalPer100g, 0);
    EXPECT_FALSE(f.brand || f.barcode || f.servingSizeG || f.servingLabel);
    EXPECT_FALSE(f.isPublic || f.isMine);
    EXPECT_TRUE(f.micros.isEmpty() && f.microUnits.isEmpty());

    // Micronutrients come from the flat keys, whose ending is split off as the unit: fiberG
    // becomes fiber in g, vitaminB12Ug becomes vitaminB12 in mcg. Zero and negative values are
    // left out, so sodium and iron are missing from the maps, and the nested micros object adds
    // nothing.
    const auto micro = build(
        R"({"rows":[{"id":"f1","name":"Oats","source":"estimate","fiberG":3.2,"vitaminB12Ug":1.1,"sodiumMg":0,"ironMg":-1,"micros":{"zinc":4}}]})");
    ASSERT_TRUE(micro);
    EXPECT_EQ(micro->foods[0].source, GetFoodDetailsOutput::Source::estimate);
    EXPECT_EQ(micro->foods[0].micros, (QMap<QString, double>{{"fiber", 3.2}, {"vitaminB12", 1.1}}));
    EXPECT_EQ(micro->foods[0].microUnits,
              (QMap<QString, QString>{{"fiber", "g"}, {"vitaminB12", "mcg"}}));

    EXPECT_EQ(build(R"([{"id":"f","name":"n","source":"USDA"}])")->foods[0].source,
              GetFoodDetailsOutput::Source::user);
    const auto fromResults =
        build(R"({"rows":null,"results":[{"id":"a","name":"A"},{"id":"b","name":"B"}]})");
    ASSERT_TRUE(fromResults);
    EXPECT_EQ(fromResults->foods.size(), 2);

    // A result with no foods gives no model at all. In the last case rows alone would do, but the
    // bad entry in results still fails it, so both lists are read even though rows is preferred.
    const char* none[] = {
        R"({"rows":[],"results":[{"id":"a","name":"A"}]})", // rows wins, and is empty
        R"({})",
        R"([])",
        R"(null)",
        R"("food")",
        R"([{"id":"f","name":"n","kcalPer100g":"52"}])",
        R"([{"id":"f","name":"n","sodiumMg":"1"}])",
        R"([{"name":"n"}])",
        R"({"rows":[{"id":"a","name":"A"}],"results":[{"id":"b"}]})", // a bad list fails the whole
    };
    for (const char* json : none)
        EXPECT_FALSE(build(json)) << json;
}

TEST(ReadoutAndFoodOutputTest, UsdaLookupFixtures) {
    const auto build = [](const char* input, const char* output) {
        return LookupUsdaFoodOutput::fromTool(toolInput(input), toolJson(output));
    };
    const auto noMatch = build("", R"({"candidates":[]})");
    ASSERT_TRUE(noMatch);
    EXPECT_EQ(noMatch->query, QString());
    EXPECT_EQ(noMatch->totalHits, 0);
    EXPECT_FALSE(noMatch->recoveryOptions);

    // Nutrients are read leniently, one by one: the text "52" and the boolean true leave just
    // their own fields empty while carbsG is still read as 3. The id is strict but goes by value,
    // so 2.0 is taken as 2 where 1.5 fails the lookup.
    const auto model = build(R"({"query":"apple pie"})",
                             R"({"totalHits":412,"recoveryOptions":["scan_label"],"candidates":[
            {"fdcId":1,"description":"A","dataType":"SR","per100g":{"kcalPer100g":52.5,"proteinG":1.25,"fatG":null}},
            {"fdcId":2.0,"description":"B","dataType":"SR","per100g":{"kcalPer100g":"52","proteinG":true,"carbsG":3}},
            {"fdcId":3,"description":"C","dataType":"SR"}]})");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->query, QStringLiteral("apple pie"));
    EXPECT_EQ(model->totalHits, 412);
    ASSERT_EQ(model->candidates.size(), 3);
    EXPECT_EQ(model->candidates[0].kcalPer100g, 53);
    EXPECT_EQ(model->candidates[0].proteinG, 1.25);
    EXPECT_FALSE(model->candidates[0].fatG);
    EXPECT_EQ(model->candidates[1].id, 2);
    EXPECT_FALSE(model->candidates[1].kcalPer100g); // a numeric string is no number
    EXPECT_FALSE(model->candidates[1].proteinG);
    EXPECT_EQ(model->candidates[1].carbsG, 3);
    EXPECT_FALSE(model->candidates[2].kcalPer100g);
    EXPECT_EQ(model->recoveryOptions, QStringList{"scan_label"});

    // Without totalHits it is the number of candidates; a bad input only
    // loses the query.
    const auto counted = build(R"({"query":7})",
                               R"({"candidates":[{"fdcId":1,"description":"A","dataType":"SR"}]})");
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->totalHits, 1);
    EXPECT_EQ(counted->query, QString());

    const char* none[] = {
        R"({"totalHits":3,"recoveryOptions":["scan_label"]})",                 // no candidates
        R"({"candidates":[{"fdcId":1.5,"description":"A","dataType":"SR"}]})", // fractional id
        R"({"candidates":[{"fdcId":1,"dataType":"SR"}]})",                     // no description
        R"({"candidates":[],"totalHits":"3"})",
        R"({"candidates":[],"recoveryOptions":[1]})",
        R"({"candidates":[{"fdcId":1,"description":"A","dataType":"SR","per100g":[1]}]})",
        R"([])",
    };
    for (const char* json : none)
        EXPECT_FALSE(build("", json)) << json;
}

TEST(ReadoutAndFoodOutputTest, ConfirmedFoodAddFixtures) {
    // The name here differs from the output's, which wins. The nutrients come from this input,
    // with 96.5 calories rounded to 97.
    const char* input =
        R"({"name":"ignored","brand":"Hillside","proteinG":10.2,"carbsG":3.6,"fatG":4.5,"calories":96.5,"isPublic":true})";
    const auto build = [](const char* in, const char* out) {
        return ConfirmFoodAddOutput::fromTool(toolInput(in), toolJson(out));
    };
    const auto model = build(input, R"({"id":"f9","name":"Greek yogurt","created":false})");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->foodId, QStringLiteral("f9"));
    EXPECT_EQ(model->name, QStringLiteral("Greek yogurt"));
    EXPECT_EQ(model->calories, 97);
    EXPECT_EQ(model->isPublic, true); // the input's, the output gives none
    EXPECT_EQ(build(input, R"({"id":"f","name":"n","isPublic":false})")->isPublic, false);
    EXPECT_FALSE(
        build(R"({"proteinG":1,"carbsG":1,"fatG":1,"calories":1})", R"({"id":"f","name":"n"})")
            ->isPublic);

    struct Case {
        const char* why;
        const char* input;
        const char* output;
    };
    // An error key with text, even empty, blocks the model although id and name are present. The
    // nutrients have to be in the input, since these outputs do not bring them.
    const Case none[] = {
        {"an error, even empty", input, R"({"id":"f","name":"n","error":""})"},
        {"an error code", input, R"({"id":"f","name":"n","error":"not_found"})"},
        {"no id", input, R"({"name":"n"})"},
        {"no name", input, R"({"id":"f"})"},
        {"an id that is a number", input, R"({"id":7,"name":"n"})"},
        {"no input", "", R"({"id":"f","name":"n"})"},
        {"no calories", R"({"proteinG":1,"carbsG":1,"fatG":1})", R"({"id":"f","name":"n"})"},
        {"no fat", R"({"proteinG":1,"carbsG":1,"calories":1})", R"({"id":"f","name":"n"})"},
        {"calories beyond 64 bits", R"({"proteinG":1,"carbsG":1,"fatG":1,"calories":1e300})",
         R"({"id":"f","name":"n"})"},
        {"an output that is null", input, "null"},
    };
    for (const Case& c : none)
        EXPECT_FALSE(build(c.input, c.output)) << c.why;
}

TEST(ReadoutAndFoodOutputTest, ServingLine) {
    struct Case {
        std::optional<double> grams;
        std::optional<QString> label;
        std::optional<QString> line;
    };
    // A label that starts with a numeral, including ½ and 三, stands as it is; others get "1 " in
    // front. Grams are added after a dot, unless the label already names them as in "2 slices
    // (60g)". Spaces and tabs at the ends are trimmed, line breaks are not, and a label that is
    // blank after that gives the grams alone, 30.4 as "30g per serving". Without grams or label
    // there is no line.
    const Case cases[] = {
        {240, QStringLiteral("cup"), QStringLiteral("1 cup \u00B7 240g")},
        {60, QStringLiteral("2 slices (60g)"), QStringLiteral("2 slices (60g)")},
        {25, QStringLiteral("\u00BD bar"), QStringLiteral("\u00BD bar \u00B7 25g")},
        {100, QStringLiteral("\u4E09 pieces"), QStringLiteral("\u4E09 pieces \u00B7 100g")},
        {30.4, QStringLiteral(" \t\u00A0\u3000"), QStringLiteral("30g per serving")},
        {std::nullopt, QStringLiteral("\u2003cup\t"), QStringLiteral("1 cup")},
        {30, QStringLiteral("cup\n"), QStringLiteral("1 cup\n \u00B7 30g")}, // line breaks stay
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(ConfirmFoodAddOutput::servingLine(c.grams, c.label), c.line);
    }
}
