/*
 * Checks how a food update call is turned into a food name, a rename flag and an ordered list of
 * changes, or into no model at all. The changes and the rename come from the tool's input, while
 * the food name comes from its output, so both sides have to be readable. The tests hand both as
 * JSON text to UpdateFoodOutput::fromTool, mostly through withChanges, which supplies a successful
 * output by default.
 */
#include "chat/tools/UpdateFoodOutput.h"

#include "chat/tools/ToolJsonText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Change = UpdateFoodOutput::Change;
using Kind = UpdateFoodOutput::Change::Kind;

// Its name differs from the one the rename test sends, which shows which side foodName was read
// from.
const QByteArray okOutput = R"({"ok":true,"updatedFood":{"id":"f1","name":"Oat milk"}})";

// Wraps the changes object as raw text, so nulls, odd types and unknown keys can be written
// directly in a case.
std::optional<UpdateFoodOutput> withChanges(const QByteArray& changes,
                                            const QByteArray& output = okOutput) {
    return UpdateFoodOutput::fromTool(toolInput(R"({"changes":)" + changes + "}"),
                                      toolJson(output));
}

} // namespace

TEST(UpdateFoodOutputTest, ChangesInTheirFixedOrder) {
    struct Row {
        const char* what;
        QByteArray changes;
        QList<Change> expected;
    };
    // Null means two things: it clears brand and servingSizeG, which then appear as changes
    // without a value, but it drops a macro such as fatG. Calories become whole numbers with
    // halves going away from zero, so 99.5 gives 100 and -0.5 gives -1, while 12.5 g of protein
    // stays as sent. A name is never listed as a change, yet it keeps the model alive in the last
    // row, where vitaminC lacks its unit.
    const Row rows[] = {
        {"a null macro is dropped",
         R"({"proteinG":12.5,"fatG":null})",
         {Change::amountChange(Kind::proteinG, 12.5)}},
        {"a null brand is cleared", R"({"brand":null})", {Change::textChange(Kind::brand, {})}},
        {"a cleared serving size and a barcode",
         R"({"barcode":"123","servingSizeG":null})",
         {Change::amountChange(Kind::servingSizeG, {}),
          Change::textChange(Kind::barcode, QStringLiteral("123"))}},
        {"calories halves away from zero", R"({"calories":99.5})", {Change::caloriesChange(100)}},
        {"negative half", R"({"calories":-0.5})", {Change::caloriesChange(-1)}},
        {"calories round down", R"({"calories":120.4})", {Change::caloriesChange(120)}},
        {"micronutrients in catalogue order",
         R"({"vitaminCMg":30,"vitaminAUg":120,"fiberG":3})",
         {Change::microChange("vitaminA", 120, "mcg"), Change::microChange("vitaminC", 30, "mg"),
          Change::microChange("fiber", 3, "g")}},
        {"every field, keys in reverse",
         R"({"omega3Mg":1,"barcode":"b","servingLabel":"cup","servingSizeG":240,"calories":45,)"
         R"("fatG":1.5,"carbsG":6,"proteinG":1,"brand":"Oaty","name":"Oat milk"})",
         {Change::textChange(Kind::brand, QStringLiteral("Oaty")),
          Change::amountChange(Kind::proteinG, 1), Change::amountChange(Kind::carbsG, 6),
          Change::amountChange(Kind::fatG, 1.5), Change::caloriesChange(45),
          Change::amountChange(Kind::servingSizeG, 240),
          Change::textChange(Kind::servingLabel, QStringLiteral("cup")),
          Change::textChange(Kind::barcode, QStringLiteral("b")),
          Change::microChange("omega3", 1, "mg")}},
        {"a key without its unit is ignored", R"({"vitaminC":30,"name":"x"})", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto model = withChanges(row.changes);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->foodName, QStringLiteral("Oat milk"));
        // List equality also compares order: brand, protein, carbs, fat, calories, serving size,
        // serving label, barcode, then the micronutrients, however the input orders its keys.
        EXPECT_EQ(model->changes, row.expected);
    }
}

TEST(UpdateFoodOutputTest, RenamedFromTheInputNameFromTheOutput) {
    // A rename alone is enough for a model, even with an empty change list.
    const auto renamed = withChanges(R"({"name":"Oat drink"})");
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(renamed->renamed);
    EXPECT_TRUE(renamed->changes.isEmpty());
    EXPECT_EQ(renamed->foodName, QStringLiteral("Oat milk"));

    // An empty name still counts as a rename; only a null or absent one does not.
    const auto emptyName = withChanges(R"({"name":""})");
    ASSERT_TRUE(emptyName);
    EXPECT_TRUE(emptyName->renamed);

    const auto notRenamed = withChanges(R"({"name":null,"fatG":1})");
    ASSERT_TRUE(notRenamed);
    EXPECT_FALSE(notRenamed->renamed);
}

TEST(UpdateFoodOutputTest, CallsThatGiveNoModel) {
    struct Row {
        const char* what;
        QByteArray input;
        QByteArray output;
    };
    // The input cases fail for one of two reasons: nothing is left to show, or a known field has
    // the wrong type, which also discards the good fatG beside it. In the outputs an error key
    // blocks the model even when its text is empty or it is not text, and updatedFood must carry a
    // name.
    const Row rows[] = {
        {"only a null name", R"({"changes":{"name":null}})", okOutput},
        {"empty changes", R"({"changes":{}})", okOutput},
        {"no changes", R"({})", okOutput},
        {"null changes", R"({"changes":null})", okOutput},
        {"only an unknown key", R"({"changes":{"vitaminC":30}})", okOutput},
        {"a micronutrient as text", R"({"changes":{"fatG":1,"ironMg":"2"}})", okOutput},
        {"a macro as text", R"({"changes":{"proteinG":"12"}})", okOutput},
        {"calories beyond 64 bits", R"({"changes":{"calories":1e300}})", okOutput},
        {"no input", "", okOutput},
        {"an empty error", R"({"changes":{"fatG":1}})",
         R"({"ok":true,"updatedFood":{"name":"x"},"error":""})"},
        {"a refusal", R"({"changes":{"fatG":1}})", R"({"error":"not_found"})"},
        {"an error that is not text", R"({"changes":{"fatG":1}})",
         R"({"updatedFood":{"name":"x"},"error":5})"},
        {"no updated food", R"({"changes":{"fatG":1}})", R"({"ok":true})"},
        {"an updated food without name", R"({"changes":{"fatG":1}})",
         R"({"updatedFood":{"id":"f1"}})"},
        {"ok of the wrong type", R"({"changes":{"fatG":1}})",
         R"({"ok":1,"updatedFood":{"name":"x"}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(UpdateFoodOutput::fromTool(toolInput(row.input), toolJson(row.output)));
    }
    // `ok` false alone does not stop a model.
    EXPECT_TRUE(withChanges(R"({"fatG":1})", R"({"ok":false,"updatedFood":{"name":"x"}})"));
}
