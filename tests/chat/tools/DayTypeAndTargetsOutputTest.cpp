/*
 * Checks how tool JSON turns into a SetDayTypeOutput or a SetMacroTargetsOutput. For each type, a
 * table test asks only whether a model comes back, and a second test compares the fields of a
 * built one. The day type is read from the tool's output alone, while the macro targets are put
 * together from the call's input and its output, so those tests pass both texts.
 */
#include "chat/tools/SetDayTypeOutput.h"
#include "chat/tools/SetMacroTargetsOutput.h"
#include "chat/tools/ToolJsonText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(SetDayTypeOutputTest, OutputsThatGiveAModelOrNone) {
    // Date and target type id must both be present as strings, though the date text itself is not
    // parsed: "x" will do. The other keys may be missing, but one with the wrong type costs the
    // whole model, not just that field. Inside macros, kcal alone is enough. It must be a whole
    // number, so 2400.0 passes and 2400.5 does not, and grams of 1e300 are refused even though a
    // double can hold them.
    const std::pair<QByteArray, bool> cases[] = {
        {R"({"localDate":"2025-03-04","targetTypeId":"t2"})", true},
        // `ok` is read for its type and never looked at.
        {R"({"ok":false,"localDate":"2025-03-04","targetTypeId":"t2"})", true},
        {R"({"ok":"yes","localDate":"2025-03-04","targetTypeId":"t2"})", false},
        {R"({"localDate":"2025-03-04"})", false},
        {R"({"localDate":"2025-03-04","targetTypeId":null})", false},
        {R"({"targetTypeId":"t2"})", false},
        {R"({"localDate":"2025-03-04","targetTypeId":7})", false},
        {R"({"localDate":"x","targetTypeId":"t2","macros":{"kcal":2400.0}})", true},
        {R"({"localDate":"x","targetTypeId":"t2","macros":{"kcal":2400.5}})", false},
        {R"({"localDate":"x","targetTypeId":"t2","macros":[]})", false},
        {R"({"localDate":"x","targetTypeId":"t2","macros":{"proteinG":"1"}})", false},
        {R"({"localDate":"x","targetTypeId":"t2","macros":{"proteinG":1e300}})", false},
        {R"({"localDate":"x","targetTypeId":"t2","source":false})", false},
        {"[]", false},
    };
    for (const auto& [output, built] : cases) {
        // All rows share one expectation, so the trace is what tells which JSON failed.
        SCOPED_TRACE(output.toStdString());
        EXPECT_EQ(SetDayTypeOutput::fromToolOutput(toolJson(output)).has_value(), built);
    }
}

TEST(SetDayTypeOutputTest, FieldsAsSent) {
    // Every optional key is filled here, so a field that is read from the wrong key or skipped
    // shows up in the comparison.
    const auto model = SetDayTypeOutput::fromToolOutput(
        toolJson(R"({"ok":true,"localDate":"2025-03-04","targetTypeId":"t2","source":"explicit",)"
                 R"("targetTypeName":"Training","macros":{"kcal":2400,"proteinG":160.5,)"
                 R"("carbsG":250.4,"fatG":70},"extra":1})"));
    ASSERT_TRUE(model);
    // The values are positional and follow the struct's field order, not the JSON's. Grams keep
    // their fraction (160.5, 250.4), and the unknown key "extra" is ignored.
    const SetDayTypeOutput expected{"2025-03-04", "t2", QStringLiteral("explicit"),
                                    QStringLiteral("Training"), DayMacros{2400, 160.5, 250.4, 70}};
    EXPECT_EQ(*model, expected);
}

TEST(SetMacroTargetsOutputTest, CallsThatGiveAModelOrNone) {
    // Both halves are valid by themselves. Each failing row below spoils just one of them, so the
    // failure can be traced to that side.
    const QByteArray input = R"({"proteinG":180.4,"carbsG":250,"fatG":70})";
    const QByteArray output = R"({"ok":true,"effectiveDate":"2025-03-04","kcal":2450})";
    struct Row {
        const char* what;
        QByteArray input;
        QByteArray output;
        bool built;
    };
    // An empty date passes but a missing one does not. targetId is checked for its type even
    // though no test expects its value in the model. All three grams must be numbers in the input,
    // so an empty input gives no model however good the output is.
    const Row rows[] = {
        {"complete", input, output, true},
        {"ok false", input, R"({"ok":false,"effectiveDate":"2025-03-04","kcal":2450})", true},
        {"an empty date", input, R"({"effectiveDate":"","kcal":2450})", true},
        {"kcal written as 2100.0", input, R"({"effectiveDate":"d","kcal":2100.0})", true},
        {"kcal 2100.5", input, R"({"effectiveDate":"d","kcal":2100.5})", false},
        {"no kcal", input, R"({"effectiveDate":"d"})", false},
        {"no date", input, R"({"kcal":2450})", false},
        {"targetId of the wrong type", input, R"({"effectiveDate":"d","kcal":1,"targetId":1})",
         false},
        {"no input", "", output, false},
        {"input without fatG", R"({"proteinG":180,"carbsG":250})", output, false},
        {"input with null fatG", R"({"proteinG":180,"carbsG":250,"fatG":null})", output, false},
        {"input fat as text", R"({"proteinG":180,"carbsG":250,"fatG":"70"})", output, false},
        {"input grams beyond 64 bits", R"({"proteinG":1e300,"carbsG":250,"fatG":70})", output,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(
            SetMacroTargetsOutput::fromTool(toolInput(row.input), toolJson(row.output)).has_value(),
            row.built);
    }
}

TEST(SetMacroTargetsOutputTest, GramsFromTheInputKcalAndNameFromTheOutput) {
    // Both sides carry grams and a name with different values, so the result shows which side won.
    // The 1s in the output lose to the input's 180.4, 250 and 70, while the output's "Rest day"
    // beats "Training day". The output's targetId "x" must not end up as the target type id, which
    // is the input's "t2".
    const auto model = SetMacroTargetsOutput::fromTool(
        toolInput(R"({"proteinG":180.4,"carbsG":250,"fatG":70,"targetTypeName":"Training day",)"
                  R"("targetTypeId":"t2"})"),
        toolJson(R"({"effectiveDate":"2025-03-04","kcal":2450,"targetTypeName":"Rest day",)"
                 R"("proteinG":1,"carbsG":1,"fatG":1,"targetId":"x"})"));
    ASSERT_TRUE(model);
    const SetMacroTargetsOutput expected{
        180.4, 250, 70, 2450, "2025-03-04", QStringLiteral("Rest day"), QStringLiteral("t2")};
    EXPECT_EQ(*model, expected);

    // With no name in the output, the input's name is the fallback. With no id in the input, the
    // id stays unset.
    const auto inputName = SetMacroTargetsOutput::fromTool(
        toolInput(R"({"proteinG":1,"carbsG":2,"fatG":3,"targetTypeName":"Training day"})"),
        toolJson(R"({"effectiveDate":"d","kcal":1})"));
    ASSERT_TRUE(inputName);
    EXPECT_EQ(inputName->targetTypeName, QStringLiteral("Training day"));
    EXPECT_EQ(inputName->targetTypeId, std::nullopt);
}
