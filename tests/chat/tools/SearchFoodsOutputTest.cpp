/*
 * Checks which JSON outputs of the food search and of today's totals become a model and which give
 * none, and what the search model takes from its rows and its input. Each test walks a table of
 * JSON texts: toolJson or toolInput turns the text into the value the factory takes, and the
 * returned optional is compared with the expectation. The cases share one rule: a required field
 * that is missing, or a field of the wrong type, costs the whole output its model. An unreadable
 * search input is milder and only leaves the query empty.
 */
#include "chat/tools/SearchFoodsOutput.h"

#include "chat/tools/GetTodayTotalsOutput.h"
#include "chat/tools/ToolJsonText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The full row: brand, servingLabel and source are all set, so the field test can compare it with
// a complete Result.
const QByteArray row1 =
    R"({"id":"f1","name":"Greek yogurt","brand":"Dairy Co","kcalPer100g":97,)"
    R"("proteinG":9,"carbsG":3.6,"fatG":5,"servingLabel":"1 pot","source":"usda"})";
// Leaves out brand, servingLabel and source, and still gives a model, which makes those three
// optional.
const QByteArray row2 =
    R"({"id":"f2","name":"Skyr","kcalPer100g":63,"proteinG":11,"carbsG":4,"fatG":0.2})";

// Takes count as raw text, so a case can choose its spelling: 3.0 and 2.5 reach the parser exactly
// as written. Several rows must already be joined by commas.
QByteArray outputWith(const QByteArray& count, const QByteArray& rows) {
    return R"({"count":)" + count + R"(,"results":[)" + rows + "]}";
}

} // namespace

TEST(SearchFoodsOutputTest, OutputsThatGiveAModelOrNone) {
    struct Row {
        const char* what;
        QByteArray output;
        std::optional<qint64> count; // none: no model
        int results = 0;
    };
    // The count is not checked against the list: 40 with two rows stays 40. It must be whole in
    // value, not in spelling, so 3.0 gives 3 and 2.5 gives none. One bad row is not skipped but
    // drops the output, even after a good one.
    const Row rows[] = {
        {"count and an empty list", R"({"count":2,"results":[]})", 2, 0},
        {"count kept as sent", outputWith("40", row1 + "," + row2), 40, 2},
        {"a whole count written as 3.0", outputWith("3.0", row2), 3, 1},
        {"a fractional count", outputWith("2.5", row2), std::nullopt},
        {"no count", R"({"results":[]})", std::nullopt},
        {"null count", R"({"count":null,"results":[]})", std::nullopt},
        {"no results", R"({"count":2})", std::nullopt},
        {"results not a list", R"({"count":1,"results":{}})", std::nullopt},
        {"one row without fatG",
         outputWith("2",
                    row2 + R"(,{"id":"x","name":"x","kcalPer100g":1,"proteinG":1,"carbsG":1})"),
         std::nullopt},
        {"one row with kcal as text",
         outputWith("1",
                    R"({"id":"x","name":"x","kcalPer100g":"97","proteinG":1,"carbsG":1,"fatG":1})"),
         std::nullopt},
        {"a brand of the wrong type",
         outputWith(
             "1",
             R"({"id":"x","name":"x","brand":3,"kcalPer100g":1,"proteinG":1,"carbsG":1,"fatG":1})"),
         std::nullopt},
        {"a macro beyond 64 bits",
         outputWith(
             "1", R"({"id":"x","name":"x","kcalPer100g":1e300,"proteinG":1,"carbsG":1,"fatG":1})"),
         std::nullopt},
        {"null output", "null", std::nullopt},
        {"list output", "[]", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto model = SearchFoodsOutput::fromTool(std::nullopt, toolJson(row.output));
        // An assertion rather than an expectation, as a mismatch would leave one of the two
        // optionals empty for the reads below.
        ASSERT_EQ(model.has_value(), row.count.has_value());
        if (model) {
            EXPECT_EQ(model->count, *row.count);
            EXPECT_EQ(model->results.size(), row.results);
        }
    }
}

TEST(SearchFoodsOutputTest, RowsKeepTheirFieldsAndMapTheirSource) {
    // The third row has a null brand and the source in capitals, and neither costs the model: the
    // source is matched by exact case and anything else falls back to user.
    const auto model = SearchFoodsOutput::fromTool(
        std::nullopt,
        toolJson(outputWith("4", row1 + "," + row2 +
                                     R"(,{"id":"f3","name":"a","kcalPer100g":1,"proteinG":1,)"
                                     R"("carbsG":1,"fatG":1,"source":"USDA","brand":null},)"
                                     R"({"id":"f4","name":"b","kcalPer100g":1,"proteinG":1,)"
                                     R"("carbsG":1,"fatG":1,"source":"recipe"})")));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->results.size(), 4);
    // The fields are positional, so their order matters: after the brand come kcal 97, protein 9,
    // carbs 3.6 and fat 5.
    const SearchFoodsOutput::Result expected{
        "f1", "Greek yogurt",          QStringLiteral("Dairy Co"),     97, 9, 3.6,
        5,    QStringLiteral("1 pot"), SearchFoodsOutput::Source::usda};
    EXPECT_EQ(model->results[0], expected);
    EXPECT_EQ(model->results[1].brand, std::nullopt);
    EXPECT_EQ(model->results[1].servingLabel, std::nullopt);
    EXPECT_EQ(model->results[1].source, SearchFoodsOutput::Source::user); // absent
    EXPECT_EQ(model->results[2].source, SearchFoodsOutput::Source::user); // "USDA"
    EXPECT_EQ(model->results[3].source, SearchFoodsOutput::Source::recipe);
}

TEST(SearchFoodsOutputTest, QueryFromTheInput) {
    // A query that is not empty wins, otherwise the first entry of queries that is not empty.
    // Blanks are not trimmed, so two spaces count as a query. A wrong type in either key spoils
    // the whole input: "oats" is lost when queries holds a number.
    const std::pair<QByteArray, const char*> cases[] = {
        {"", ""},
        {R"({"query":"oats","queries":["rice"]})", "oats"},
        {R"({"query":"","queries":["","rice","beans"]})", "rice"},
        {R"({"query":"  "})", "  "},
        {R"({"queries":["",""]})", ""},
        {R"({"query":null,"queries":["rice"]})", "rice"},
        {R"({"query":"oats","queries":[3]})", ""}, // an input that does not read
        {R"({"query":5})", ""},
        {R"(["oats"])", ""},
    };
    for (const auto& [input, query] : cases) {
        SCOPED_TRACE(input.toStdString());
        // The output is valid in each case, so only the input can change the result.
        const auto model =
            SearchFoodsOutput::fromTool(toolInput(input), toolJson(R"({"count":0,"results":[]})"));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->query, QString::fromUtf8(query));
    }
}

TEST(GetTodayTotalsOutputTest, OutputsThatGiveAModelOrNone) {
    // Has no outer braces, so a case can add sibling keys before it closes the object.
    const QByteArray totals = R"("totals":{"kcal":1840,"proteinG":86.4,"carbsG":200,"fatG":60})";
    // Null targets count as absent, but targets that are present must be complete: kcal alone
    // fails the output although its totals are good.
    const std::pair<QByteArray, bool> cases[] = {
        {"{" + totals + "}", true},
        {"{" + totals +
             R"(,"date":"2025-03-04","remainingKcal":260.5,"targets":{"kcal":2100,)"
             R"("proteinG":150,"carbsG":250,"fatG":70}})",
         true},
        {"{" + totals + R"(,"targets":null})", true},
        {R"({"totals":{"kcal":1840,"proteinG":86,"carbsG":200}})", false},
        {"{" + totals + R"(,"targets":{"kcal":2100}})", false},
        {R"({"targets":{"kcal":1,"proteinG":1,"carbsG":1,"fatG":1}})", false},
        {"{" + totals + R"(,"date":4})", false},
        {R"({"totals":{"kcal":1e300,"proteinG":1,"carbsG":1,"fatG":1}})", false},
        {"[]", false},
    };
    for (const auto& [output, built] : cases) {
        SCOPED_TRACE(output.toStdString());
        EXPECT_EQ(GetTodayTotalsOutput::fromToolOutput(toolJson(output)).has_value(), built);
    }
}
