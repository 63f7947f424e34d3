/*
 * Checks the models built from the results of updating and verifying meal entries. An update model
 * needs a whole count. It then carries before/after diffs from the output or, when no usable diff
 * is left, the edits asked for in the input. A verify model is read from the output alone and
 * needs a count and totals, with targets optional. The JSON pieces defined first are spliced into
 * the table rows, so changing one affects many cases.
 */
#include "chat/tools/ToolJsonText.h"
#include "chat/tools/UpdateMealEntriesOutput.h"
#include "chat/tools/VerifyMealEntriesOutput.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A complete snapshot has all five of these keys. The text 80 must occur only once here, because a
// row below swaps it for 1e300 to get an amount out of range.
const QByteArray before =
    R"({"foodName":"Oats","amountG":80,"mealType":"breakfast","entryDate":"2025-03-04","verified":false})";
const QByteArray after =
    R"({"foodName":"Oats","amountG":100,"mealType":"breakfast","entryDate":"2025-03-04","verified":true})";
// The two edits change different keys, so an edit need not name every field.
const QByteArray twoEdits = R"({"edits":[{"id":"e1","changes":{"amountG":150,"mealType":"lunch"}},)"
                            R"({"id":"e2","changes":{"verified":false}}]})";

// The snapshots b and a are inserted as they are and must already be JSON objects, while id is put
// between quotes without escaping.
QByteArray entry(const QByteArray& id, const QByteArray& b, const QByteArray& a) {
    return R"({"id":")" + id + R"(","foodName":"Oats","before":)" + b + R"(,"after":)" + a + "}";
}

} // namespace

TEST(UpdateMealEntriesOutputTest, CountDiffsAndEdits) {
    struct Row {
        const char* what;
        QByteArray output;
        QByteArray input;
        std::optional<qint64> count; // none: no model
        // No row expects ids in both lists: one surviving diff is enough to hide the edits.
        QStringList diffIds;
        QStringList editIds;
    };
    // Lacks only "verified", which makes a snapshot incomplete without giving any key a wrong
    // type.
    const QByteArray noVerified =
        R"({"foodName":"Oats","amountG":100,"mealType":"breakfast","entryDate":"2025-03-04"})";
    // Faults weigh differently by place. A missing key or id in an updated entry drops that entry,
    // but an amount of the wrong type or out of range loses the whole model. A fault in the input
    // never does: one edit without changes empties the edit list, the good e1 included, and the
    // count stays. The count is not compared with the entries either. In the complete diff row it
    // is 5 with two entries sent, of which e1 is kept and e2 dropped.
    const Row rows[] = {
        {"only a count", R"({"updatedCount":0})", "", 0, {}, {}},
        {"a count written as 3.0", R"({"updatedCount":3.0})", "", 3, {}, {}},
        {"a fractional count", R"({"updatedCount":2.5})", "", std::nullopt, {}, {}},
        {"no count",
         R"({"updatedEntries":[)" + entry("e1", before, after) + "]}",
         "",
         std::nullopt,
         {},
         {}},
        {"edits when nothing was snapshotted",
         R"({"updatedCount":2})",
         twoEdits,
         2,
         {},
         {"e1", "e2"}},
        {"an incomplete snapshot is dropped, the edits show",
         R"({"updatedCount":1,"updatedEntries":[)" + entry("e1", before, noVerified) + "]}",
         twoEdits,
         1,
         {},
         {"e1", "e2"}},
        {"a complete diff hides the edits",
         R"({"updatedCount":5,"updatedEntries":[)" + entry("e1", before, after) + "," +
             entry("e2", before, noVerified) + "]}",
         twoEdits,
         5,
         {"e1"},
         {}},
        {"an entry without id is dropped",
         R"({"updatedCount":1,"updatedEntries":[{"before":)" + before + R"(,"after":)" + after +
             "}]}",
         "",
         1,
         {},
         {}},
        {"an amount of the wrong type fails it all",
         R"({"updatedCount":1,"updatedEntries":[)" + entry("e1", R"({"amountG":"80"})", after) +
             "]}",
         twoEdits,
         std::nullopt,
         {},
         {}},
        {"an amount beyond 64 bits",
         R"({"updatedCount":1,"updatedEntries":[)" +
             entry("e1", QByteArray(before).replace("80", "1e300"), after) + "]}",
         "",
         std::nullopt,
         {},
         {}},
        {"ok false changes nothing",
         R"({"ok":false,"updatedCount":2})",
         twoEdits,
         2,
         {},
         {"e1", "e2"}},
        {"an edit without changes drops all edits",
         R"({"updatedCount":2})",
         R"({"edits":[{"id":"e1","changes":{"amountG":1}},{"id":"e2"}]})",
         2,
         {},
         {}},
        {"an input of the wrong shape drops the edits",
         R"({"updatedCount":2})",
         R"({"edits":{"id":"e1"}})",
         2,
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto model =
            UpdateMealEntriesOutput::fromTool(toolInput(row.input), toolJson(row.output));
        // A mismatch here ends the test, so later rows are not tried. Past this point a missing
        // model is an expected one, and the row has nothing more to compare.
        ASSERT_EQ(model.has_value(), row.count.has_value());
        if (!model)
            continue;
        EXPECT_EQ(model->updatedCount, *row.count);
        // Comparing the lists of ids checks the order and number of the items as well as which
        // ones survived.
        QStringList diffIds, editIds;
        for (const auto& diff : model->diffs)
            diffIds.append(diff.id);
        for (const auto& edit : model->edits)
            editIds.append(edit.id);
        EXPECT_EQ(diffIds, row.diffIds);
        EXPECT_EQ(editIds, row.editIds);
    }
}

TEST(UpdateMealEntriesOutputTest, SnapshotsAndEditsFieldByField) {
    // Diffs need no input at all, so none is passed. The JSON is written out instead of using
    // entry(), which would add a food name at entry level.
    const auto diffModel = UpdateMealEntriesOutput::fromTool(
        std::nullopt, toolJson(R"({"updatedCount":1,"updatedEntries":[{"id":"e1","before":)" +
                               before + R"(,"after":)" + after + "}]}"));
    ASSERT_TRUE(diffModel);
    ASSERT_EQ(diffModel->diffs.size(), 1);
    // The second value is the entry's own name. It stays empty and is not filled from the "Oats"
    // inside the snapshots.
    const UpdateMealEntriesOutput::Diff expected{"e1",
                                                 "",
                                                 {"Oats", 80, "breakfast", "2025-03-04", false},
                                                 {"Oats", 100, "breakfast", "2025-03-04", true}};
    EXPECT_EQ(diffModel->diffs[0], expected); // no entry-level name: empty

    // The output has a count but no entries, which is what lets the edits through. All five
    // possible changes are set, in a different order from the struct's fields, to catch values
    // that get swapped.
    const auto editModel = UpdateMealEntriesOutput::fromTool(
        toolInput(R"({"edits":[{"id":"e1","changes":{"foodId":"f9","mealType":"lunch",)"
                  R"("amountG":150.5,"verified":true,"entryDate":"2025-03-05"}}]})"),
        toolJson(R"({"updatedCount":1})"));
    ASSERT_TRUE(editModel);
    const UpdateMealEntriesOutput::Edit edit{
        "e1", QStringLiteral("f9"),        QStringLiteral("lunch"), 150.5,
        true, QStringLiteral("2025-03-05")};
    EXPECT_EQ(editModel->edits, QList<UpdateMealEntriesOutput::Edit>{edit});
}

TEST(VerifyMealEntriesOutputTest, OutputsThatGiveAModelOrNone) {
    // The fractional kcal is deliberate: unlike the count, it is accepted here, and the last check
    // shows what becomes of it.
    const QByteArray totals =
        R"("totalsAfter":{"kcal":1799.5,"proteinG":130.4,"carbsG":200,"fatG":60})";
    const QByteArray targets = R"("targets":{"kcal":2100,"proteinG":120,"carbsG":250,"fatG":70})";
    struct Row {
        const char* what;
        QByteArray output;
        bool built;
    };
    // Null targets count as absent, but targets that are present must be complete: leaving out
    // kcal loses the whole model instead of just the targets. Totals are held to the same rule and
    // cannot be left out.
    const Row rows[] = {
        {"without targets", R"({"verifiedCount":2,)" + totals + "}", true},
        {"with targets", R"({"verifiedCount":2,)" + totals + "," + targets + "}", true},
        {"null targets", R"({"verifiedCount":2,)" + totals + R"(,"targets":null})", true},
        {"a count written as 3.0", R"({"verifiedCount":3.0,)" + totals + "}", true},
        {"a fractional count", R"({"verifiedCount":2.5,)" + totals + "}", false},
        {"no count", "{" + totals + "}", false},
        {"no totals", R"({"verifiedCount":2})", false},
        {"totals without fatG",
         R"({"verifiedCount":2,"totalsAfter":{"kcal":1,"proteinG":1,"carbsG":1}})", false},
        {"targets without kcal",
         R"({"verifiedCount":2,)" + totals +
             R"(,"targets":{"proteinG":120,"carbsG":250,"fatG":70}})",
         false},
        {"kcal beyond 64 bits",
         R"({"verifiedCount":2,"totalsAfter":{"kcal":1e300,"proteinG":1,"carbsG":1,"fatG":1}})",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(VerifyMealEntriesOutput::fromToolOutput(toolJson(row.output)).has_value(),
                  row.built);
    }

    const auto model = VerifyMealEntriesOutput::fromToolOutput(
        toolJson(R"({"verifiedCount":2,)" + totals + "," + targets + "}"));
    ASSERT_TRUE(model);
    // Kcal is rounded to a whole number, so 1799.5 becomes 1800 where cutting off the fraction
    // would give 1799. Grams keep theirs, as 130.4 shows. The extra parentheses are needed because
    // the macro would otherwise split its arguments at the commas inside the braces.
    EXPECT_EQ(model->totalsAfter, (VerifyMealEntriesOutput::Macros{1800, 130.4, 200, 60}));
    EXPECT_EQ(model->targets, (VerifyMealEntriesOutput::Macros{2100, 120, 250, 70}));
}
