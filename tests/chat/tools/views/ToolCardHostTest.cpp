/*
 * Checks what ToolCardHost shows for a tool part: a card when the output reads as a model, a pill
 * when it does not, and nothing when there is no output or the tool is unknown. Parts are built in
 * place and handed over with setPart(), without a chat store. One test gives each tool in a table
 * a fresh host, and the other leads a single host through the outcomes in turn.
 */
#include "chat/tools/CardToolNames.h"
#include "chat/tools/views/ToolCardPill.h"
#include "chat/tools/views/ToolCardRegistry.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The state is complete() whatever is passed, so a part without output is marked by its unset
// output and not by its state. Empty bytes leave the field unset, while "[]" sets it to an empty
// array.
UIMessage::ToolPart part(const QString& name, const QByteArray& output,
                         const QByteArray& input = {}) {
    UIMessage::ToolPart p{QStringLiteral("call-1"), name, UIMessage::ToolState::complete(),
                          std::nullopt, std::nullopt};
    if (!input.isEmpty())
        p.input = JSONValue::fromJson(JsonReader::parse(input));
    if (!output.isEmpty())
        p.output = JSONValue::fromJson(JsonReader::parse(output));
    return p;
}

} // namespace

TEST(ToolCardHostTest, AnOutputThatGivesNoModelShowsTheToolsPill) {
    // Needs one line for each registered tool, as the size check at the end compares it with the
    // registry. Texts may repeat: setMacroTargets and getMacroTargets share one.
    const std::pair<const char*, const char*> pills[] = {
        {"searchFoods", "Couldn't render search results."},
        {"getTodayTotals", "Couldn't render totals."},
        {"setDayType", "Couldn't render day type."},
        {"setMacroTargets", "Couldn't render targets."},
        {"updateFood", "Couldn't render food update."},
        {"updateMealEntries", "Couldn't render updates."},
        {"verifyMealEntries", "Couldn't render verification."},
        {"commitMealPlan", "Couldn't render committed plan."},
        {"commitRecipe", "Couldn't render new recipe."},
        {"autoAddUsdaFood", "Couldn't render USDA add."},
        {"commitFoodEstimate", "Couldn't render logged estimate."},
        {"confirmFoodEstimate", "Couldn't render logged estimate."},
        {"proposeLanguagePreference", "Couldn't render language prompt."},
        {"deactivateFood", "Couldn't render food removal."},
        {"deleteMealEntries", "Couldn't render deletion."},
        {"logCheckup", "Couldn't render checkup."},
        {"proposeRecipe", "Couldn't render recipe preview."},
        {"proposeFoodEstimate", "Couldn't render estimate."},
        {"proposeFoodAdd", "Couldn't render proposed food."},
        {"addMealEntries", "Couldn't render result."},
        {"proposeMealPlan", "Couldn't render plan."},
        {"getMealPlan", "Couldn't render day summary."},
        {"getMacroTargets", "Couldn't render targets."},
        {"lookupUsdaFood", "Couldn't render USDA results."},
        {"getFoodDetails", "Couldn't render food details."},
        {"confirmFoodAdd", "Couldn't render new food."},
        {"proposeMemory", "Couldn't render memory."},
        {"confirmMemory", "Couldn't render memory."},
    };
    for (const auto& [name, text] : pills) {
        SCOPED_TRACE(name);
        ToolCardHost host(QStringLiteral("call-1"), {});
        // An empty array is valid JSON but holds none of the fields a model needs, so the same
        // bytes fail for every tool in the table.
        host.setPart(part(QString::fromLatin1(name), "[]"));
        EXPECT_EQ(host.card(), nullptr);
        ASSERT_NE(host.pill(), nullptr);
        EXPECT_EQ(host.pill()->text(), QString::fromUtf8(text));
        // Every registered tool but the search is a card tool.
        EXPECT_EQ(cardToolNames().contains(QString::fromLatin1(name)),
                  QByteArray(name) != "searchFoods");
    }
    // An unregistered name would show no pill and fail in the loop. With that, equal sizes mean
    // that the table and the registry name the same tools, so a newly registered tool fails here
    // until it gets a line.
    EXPECT_EQ(ToolCardRegistry::toolNames().size(), std::size(pills));
}

TEST(ToolCardHostTest, ACallMovesBetweenPillCardAndNothing) {
    ToolCardHost host(QStringLiteral("call-1"), {});
    host.setPart(part(QStringLiteral("getTodayTotals"), {})); // still running: no output
    EXPECT_EQ(host.card(), nullptr);
    EXPECT_EQ(host.pill(), nullptr);

    // Kept in a variable because it is sent three times: to build the card, to show that equal
    // data keeps it, and under an unknown tool name.
    const QByteArray totals = R"({"totals":{"kcal":1840,"proteinG":86,"carbsG":200,"fatG":60}})";
    host.setPart(part(QStringLiteral("getTodayTotals"), totals));
    QWidget* card = host.card();
    ASSERT_NE(card, nullptr);
    host.setPart(part(QStringLiteral("getTodayTotals"), totals));
    EXPECT_EQ(host.card(), card); // kept, not rebuilt

    // The totals object is there but has no numbers, so no model results. The host must give up
    // the card it was showing, and the old card pointer is not used from here on.
    host.setPart(part(QStringLiteral("getTodayTotals"), R"({"totals":{}})"));
    EXPECT_EQ(host.card(), nullptr);
    EXPECT_NE(host.pill(), nullptr);

    // The output is a good one, so the name alone decides. The pill from the step before must go
    // as well, since an unknown tool shows nothing where an unreadable output shows a pill.
    host.setPart(part(QStringLiteral("unknownTool"), totals));
    EXPECT_EQ(host.card(), nullptr);
    EXPECT_EQ(host.pill(), nullptr);
}
