/*
 * Checks which JSON outputs give a model for a language prompt, a proposed recipe and a food
 * estimate, and which values the model derives. The recipe inputs are glued together from byte
 * fragments, parsed by toolJson and handed to the reader, which returns an optional. A wrong part
 * inside a recipe makes the whole result empty, so the table of cases checks has_value, and the
 * derived values have a test of their own.
 */
#include "chat/tools/AssistantPartDispatch.h"
#include "chat/tools/LanguagePromptOutput.h"
#include "chat/tools/ProposeRecipeOutput.h"
#include "chat/tools/ToolJsonText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QByteArray macros = R"({"kcal":412.5,"proteinG":30,"carbsG":40,"fatG":10})";
const QByteArray per100 = R"({"kcal":120,"proteinG":8.5,"carbsG":11,"fatG":3})";

// A recipe output with `extra` members added to the required ones.
QByteArray recipe(const QByteArray& extra = {}) {
    // The object stays open until extra has been added, so extra must be bare members without
    // outer braces or a leading comma.
    QByteArray text = R"({"name":"Stew","estimatedCookedWeightG":849.5,"totalMacros":)" + macros +
                      R"(,"derivedPer100g":)" + per100;
    if (!extra.isEmpty())
        text += "," + extra;
    return text + "}";
}

// idPart is pasted in as it stands and must bring its own trailing comma, or be empty for an
// ingredient without an id.
QByteArray ingredient(const QByteArray& idPart, const QByteArray& name, const QByteArray& kcal) {
    return "{" + idPart + R"("foodName":")" + name +
           R"(","amountG":100,"cookedG":90,"contribution":{"kcal":)" + kcal +
           R"(,"proteinG":1,"carbsG":2,"fatG":3}})";
}

} // namespace

TEST(LanguagePromptOutputTest, AllThreeStringsOrNoModel) {
    struct Row {
        const char* what;
        QByteArray output;
        bool reads;
    };
    // The complete row must stay first, since rows[0] is read again after the loop. Its literal
    // needs the j delimiter because the name's closing bracket is followed by a quote, which would
    // end a plain raw string.
    const Row rows[] = {
        {"complete",
         R"j({"detectedCode":"zh","detectedName":"中文 (简体)","userMessage":"m","x":1})j", true},
        {"no userMessage", R"({"detectedCode":"es","detectedName":"Spanish"})", false},
        {"userMessage null", R"({"detectedCode":"es","detectedName":"Spanish","userMessage":null})",
         false},
        {"a number for the name", R"({"detectedCode":"es","detectedName":3,"userMessage":"m"})",
         false},
        {"an array", R"([1,2])", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto model = LanguagePromptOutput::fromToolOutput(toolJson(row.output));
        EXPECT_EQ(model.has_value(), row.reads);
    }
    const auto model = LanguagePromptOutput::fromToolOutput(toolJson(rows[0].output));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->detectedName, QStringLiteral("中文 (简体)"));
}

TEST(ProposeRecipeOutputTest, WhenThereIsAModel) {
    struct Row {
        const char* what;
        QByteArray output;
        bool reads;
    };
    // An error key with text, even empty text, means no model, while a null error counts as
    // absent. A null perIngredient is accepted too, but one incomplete ingredient fails the whole
    // recipe.
    const Row rows[] = {
        {"the needed keys only", recipe(), true},
        {"error is the empty text", recipe(R"("error":"")"), false},
        {"error is null", recipe(R"("error":null)"), true},
        {"no values per 100 g",
         R"({"name":"Stew","estimatedCookedWeightG":1,"totalMacros":)" + macros + "}", false},
        {"perIngredient null", recipe(R"("perIngredient":null)"), true},
        {"an ingredient without contribution",
         recipe(R"("perIngredient":[{"foodName":"Rice","amountG":1,"cookedG":1}])"), false},
        {"a nutrient without fat",
         recipe(R"("perIngredient":[{"foodName":"Rice","amountG":1,"cookedG":1,)"
                R"("contribution":{"kcal":1,"proteinG":1,"carbsG":1}}])"),
         false},
        {"unresolved not an array", recipe(R"("unresolved":"x")"), false},
        {"confidence not a string", recipe(R"("confidence":2)"), false},
        {"a kcal that cannot round",
         recipe(R"("perIngredient":[)" + ingredient("", "Rice", "1e300") + "]"), false},
        {"a string output", R"("recipe")", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ProposeRecipeOutput::fromToolOutput(toolJson(row.output)).has_value(), row.reads);
    }
}

TEST(ProposeRecipeOutputTest, DerivedFields) {
    const auto model = ProposeRecipeOutput::fromToolOutput(toolJson(
        recipe(R"("perIngredient":[)" + ingredient(R"("foodId":"f1",)", "Beef", "10.5") + "," +
               ingredient(R"("foodId":"f1",)", "Beef", "-0.5") + "," +
               ingredient("", "Rice", "412.49") + "," + ingredient(R"("foodId":"",)", "Salt", "0") +
               R"(],"unresolved":[{"a":1},"text",3],"confidence":"High")")));
    ASSERT_TRUE(model);
    QStringList ids;
    QList<qint64> kcal;
    for (const auto& i : model->perIngredient) {
        ids.append(i.id);
        kcal.append(i.kcal);
    }
    // A missing foodId is replaced by position and name, so Rice at position 2 becomes "2-Rice";
    // an empty foodId is kept as it is, and repeated ids are not made distinct. For kcal, halves
    // round away from zero: 10.5 gives 11 and -0.5 gives -1.
    EXPECT_EQ(ids, (QStringList{"f1", "f1", "2-Rice", ""}));
    EXPECT_EQ(kcal, (QList<qint64>{11, -1, 412, 0}));
    // Counts elements whatever their type: an object, a text and a number make 3.
    EXPECT_EQ(model->unresolvedCount, 3);
    EXPECT_EQ(model->kcalTotal, 413);
    EXPECT_EQ(model->kcalPer100g, 120);
    // "High" does not match, because the grade is compared with its letter case; unknown text
    // falls back to medium.
    EXPECT_EQ(model->confidence, ProposeRecipeOutput::Confidence::medium);
    EXPECT_FALSE(model->cookedWeightOverridden);
    EXPECT_FALSE(model->partialData);

    for (const auto& [text, grade] :
         std::vector<std::pair<QByteArray, ProposeRecipeOutput::Confidence>>{
             {R"("confidence":"low")", ProposeRecipeOutput::Confidence::low},
             {R"("confidence":"high")", ProposeRecipeOutput::Confidence::high},
             {R"("confidence":"certain")", ProposeRecipeOutput::Confidence::medium}}) {
        EXPECT_EQ(ProposeRecipeOutput::fromToolOutput(toolJson(recipe(text)))->confidence, grade)
            << text.constData();
    }
}

TEST(ProposeFoodEstimateModelTest, ReadsTheWireRecordItself) {
    const QByteArray set = R"({"kcal":1,"proteinG":1,"carbsG":1,"fatG":1})";
    const auto model = AssistantPartDispatch::proposeFoodEstimateModel(
        toolJson(R"({"name":"Curry","fullQuantityG":420,"per100g":)" + set + R"(,"fullPortion":)" +
                 set + R"(,"confidence":null})"));
    ASSERT_TRUE(model);
    // A null confidence reads as low here, unlike the recipe's unknown text, which reads as
    // medium.
    EXPECT_EQ(model->confidence, EstimateConfidence::low);
    EXPECT_FALSE(AssistantPartDispatch::proposeFoodEstimateModel(toolJson(R"({"name":"Curry"})")));
    EXPECT_FALSE(AssistantPartDispatch::proposeFoodEstimateModel(toolJson("[]")));
}
