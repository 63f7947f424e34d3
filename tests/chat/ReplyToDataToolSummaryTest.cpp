/*
 * Feeds tool names with sample input and output to toolSummary and compares the label and quote it
 * derives. The table holds full data next to missing or mistyped data, so the fallback texts are
 * covered too.
 */
#include "chat/ReplyToData.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// A null pointer stands for no data at all, unlike "{}", which is present but empty. The text must
// be a JSON object, since object() gives an empty one for anything else.
std::optional<JSONValue> json(const char* text) {
    if (!text)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return JSONValue::fromJson(JsonReader(document.object()));
}

} // namespace

TEST(ReplyToDataToolSummaryTest, SummarisesEachToolFromItsData) {
    struct Case {
        const char* tool;
        const char* input;
        const char* output;
        const char* label;
        const char* quote;
    };
    // Fractions are cut off, 1850.6 giving 1850, and a text such as "2000" is not taken as a
    // number. A createdCount of 0 wins over the one entry listed, and kcal inside totals over the
    // 5 beside it. Tool names are matched by case, so SearchFoods gets only a humanised name.
    const Case cases[] = {
        {"proposeMealPlan", nullptr, nullptr, "Meal plan", "0 meals"},
        {"proposeMealPlan", nullptr, R"({"meals":[1,2,3],"totals":{"kcal":1850.6}})", "Meal plan",
         "3 meals, 1850 kcal"},
        {"getMealPlan", nullptr, R"({"entries":[1,2],"totals":{}})", "Day summary", "2 entries"},
        {"getTodayTotals", nullptr, R"({"kcal":5,"totals":{"kcal":900}})", "Today totals",
         "900 kcal so far"},
        {"getTodayTotals", nullptr, R"({})", "Today totals", "Today totals"},
        {"addMealEntries", nullptr, R"({"createdCount":0,"entries":[1]})", "Logged",
         "Logged 0 entries"},
        {"deleteMealEntries", nullptr, R"({"ids":[1,2,3,4]})", "Deleted entries",
         "Deleted 4 entries"},
        {"searchFoods", R"({"query":"oats"})", R"({"results":[1,2]})", "Search results",
         "2 results for oats"},
        {"searchFoods", nullptr, R"({"results":[1,2]})", "Search results", "2 results"},
        {"updateFood", nullptr, nullptr, "Updated food", "Updated food"},
        {"deactivateFood", R"({"name":"Rice"})", R"({})", "Removed food", "Removed food"},
        {"setMacroTargets", nullptr, R"({"kcal":"2000"})", "Targets", "Updated targets"},
        {"setDayType", nullptr, R"({})", "Day type", "Set day type to day type"},
        {"SearchFoods", nullptr, nullptr, "Search foods", "Search foods"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + (c.output ? c.output : "-"));
        const auto summary =
            ReplyToData::toolSummary(QString::fromLatin1(c.tool), json(c.input), json(c.output));
        EXPECT_EQ(summary.label, QString::fromUtf8(c.label));
        EXPECT_EQ(summary.quote, QString::fromUtf8(c.quote));
    }
    EXPECT_EQ(ReplyToData::humanizedToolName("logWeight"), QStringLiteral("Log weight"));
    // Each capital starts a new word in lower case, so an abbreviation falls apart into letters.
    EXPECT_EQ(ReplyToData::humanizedToolName("searchUSDA"), QStringLiteral("Search u s d a"));
}
