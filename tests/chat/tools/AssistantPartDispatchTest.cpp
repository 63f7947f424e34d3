/*
 * Checks how a tool part of an assistant message becomes something to show. decide looks at the
 * call's state, then the tool's name in the toolRows table, then whether the output reads as that
 * tool's model, and answers with a card or one of several pills. The other tests take the model
 * builders one at a time: each gets the tool's output, some also its input, and returns nothing
 * when the JSON does not fit. Helpers build parts from JSON texts, so every case shows the exact
 * data a tool would send.
 */
#include "chat/tools/AssistantPartDispatch.h"

#include "chat/tools/AutoAddUsdaFoodOutput.h"
#include "chat/tools/CommitFoodEstimateOutput.h"
#include "chat/tools/CommitMealPlanOutput.h"
#include "chat/tools/CommitRecipeOutput.h"
#include "chat/tools/DeleteMealEntriesOutput.h"
#include "chat/tools/FoodToolRefusal.h"
#include "chat/tools/ProposeFoodAddOutput.h"
#include "chat/tools/ProposeMealPlanOutput.h"
#include "chat/tools/SearchFoodsRowModel.h"
#include "chat/tools/ToolJsonText.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstring>

using namespace AssistantPartDispatch;

namespace {

// Builds a tool part with a fixed call id. The output stays unset when its text is empty, which is
// not the same as an output of JSON null: the decision test expects different pills for the two.
UIMessage::ToolPart tool(const QString& name, UIMessage::ToolState state, const QByteArray& output,
                         const QByteArray& input = {}) {
    UIMessage::ToolPart part{QStringLiteral("call-1"), name, state, toolInput(input), std::nullopt};
    // Passing "null" gets here and sets an output; only an empty array leaves the optional unset.
    if (!output.isEmpty())
        part.output = toolJson(output);
    return part;
}

// Short form for the finished state, the only one in which decide goes on to look at name and
// output.
UIMessage::ToolPart complete(const QString& name, const QByteArray& output,
                             const QByteArray& input = {}) {
    return tool(name, UIMessage::ToolState::complete(), output, input);
}

// A plan that reads completely, so a test using it can blame any other outcome on the state, the
// name or the card predicate.
const QByteArray planJson =
    R"({"totals":{"kcal":1800,"proteinG":120,"carbsG":200,"fatG":60},"meals":[)"
    R"({"mealType":"breakfast","foodId":"abc","foodName":"Oats","quantity":1,"unit":"cup","amountG":120}]})";
const QByteArray foodInput = R"({"name":"Granola"})";
// The calories end in .5 on purpose: rounding has to turn 415.5 into 416.
const QByteArray foodOutput =
    R"({"ok":true,"normalizedMacros":{"proteinG":10,"carbsG":60,"fatG":15,"calories":415.5}})";
// Shared by the tools that turn refusals into messages and by one that does not, to show that the
// tool decides and not the output.
const QByteArray refusal = R"({"error":"caloric_inconsistency","stated":250,"computed":412.4})";

// Stands for an app that has a card for every tool, so the predicate does not influence the
// decision.
const auto everyCard = [](const QString&) { return true; };

} // namespace

TEST(AssistantPartDispatchTest, TheToolTableKeepsItsOrderAndCaptions) {
    const QList<ToolRow>& rows = toolRows();
    // Stops here on a wrong size, since the numbering check below would then only add noise.
    ASSERT_EQ(rows.size(), 27);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].number, i + 1);
    // Compares pointers: both names must lead to the very same row, not to two rows with equal
    // contents.
    EXPECT_EQ(match("confirmFoodEstimate"), match("commitFoodEstimate"));
    EXPECT_EQ(match("confirmFoodEstimate")->number, 20);
    EXPECT_EQ(match("setMacroTargets")->caption, match("getMacroTargets")->caption);
    // These two share a caption and are nevertheless separate rows.
    EXPECT_NE(match("setMacroTargets"), match("getMacroTargets"));
    EXPECT_EQ(match("SearchFoods"), nullptr); // names are case-sensitive
    // Collects the names of the rows with the refusal flag. The expected list follows table order,
    // so it also notices when these rows swap places.
    QStringList refusalTools;
    for (const ToolRow& row : rows) {
        if (row.refusal)
            refusalTools += row.names;
    }
    EXPECT_EQ(refusalTools, (QStringList{"confirmFoodAdd", "proposeFoodAdd", "updateFood"}));
}

TEST(AssistantPartDispatchTest, DecidesPillOrCardByStateThenNameThenModel) {
    struct Row {
        const char* what;
        UIMessage::ToolPart part;
        ToolView view;
        const char* text;
    };
    // The rows follow the order of the decision. Pending and failed calls carry a plan that would
    // read, which shows that the state is looked at before the output. Then come a missing output
    // and an unknown name, which show the tool's own name, then outputs that read or do not read.
    // A refusal message appears only for updateFood, proposeFoodAdd and confirmFoodAdd; the same
    // JSON under commitMealPlan gives the ordinary caption.
    const Row rows[] = {
        {"pending with an output",
         tool("proposeMealPlan", UIMessage::ToolState::pending(), planJson), ToolView::pendingPill,
         "proposeMealPlan"},
        {"failed in the stream",
         tool("proposeMealPlan", UIMessage::ToolState::error("Tool error"), planJson),
         ToolView::errorPill, "Tool error"},
        {"complete without output", complete("getMealPlan", {}), ToolView::placeholderPill,
         "getMealPlan"},
        {"a null output goes on to its caption", complete("commitMealPlan", "null"),
         ToolView::captionPill, "Couldn't render committed plan."},
        {"unknown name", complete("brewCoffee", planJson), ToolView::placeholderPill, "brewCoffee"},
        {"model reads", complete("proposeMealPlan", planJson), ToolView::card, ""},
        {"no model", complete("proposeMealPlan", "{}"), ToolView::captionPill,
         "Couldn't render plan."},
        {"array output", complete("commitMealPlan", "[]"), ToolView::captionPill,
         "Couldn't render committed plan."},
        {"string output", complete("commitMealPlan", R"("planned")"), ToolView::captionPill,
         "Couldn't render committed plan."},
        {"refusal for updateFood", complete("updateFood", refusal, R"({"changes":{}})"),
         ToolView::refusalPill,
         "Change not saved. Stated 250 kcal but the macros compute to 412 kcal."},
        {"refusal for proposeFoodAdd", complete("proposeFoodAdd", refusal, foodInput),
         ToolView::refusalPill,
         "Change not saved. Stated 250 kcal but the macros compute to 412 kcal."},
        {"refusal for confirmFoodAdd", complete("confirmFoodAdd", refusal, foodInput),
         ToolView::refusalPill,
         "Change not saved. Stated 250 kcal but the macros compute to 412 kcal."},
        {"confirmFoodAdd without input or refusal",
         complete("confirmFoodAdd", R"({"id":"f1","name":"x"})"), ToolView::captionPill,
         "Couldn't render new food."},
        {"the same refusal under another tool", complete("commitMealPlan", refusal),
         ToolView::captionPill, "Couldn't render committed plan."},
        {"proposeFoodAdd no model, no refusal",
         complete("proposeFoodAdd", R"({"ok":false})", foodInput), ToolView::captionPill,
         "Couldn't render proposed food."},
    };
    for (const Row& row : rows) {
        // Adds the row's description to failures inside this pass of the loop, as the checks
        // themselves show only views and texts.
        SCOPED_TRACE(row.what);
        const ToolDecision decision = decide(row.part, everyCard);
        EXPECT_EQ(decision.view, row.view);
        // For a card the expected text is empty, because the card draws itself from the model.
        EXPECT_EQ(decision.text, QString::fromUtf8(row.text));
    }
    // A model that reads but whose card is not built yet: its caption, never
    // the tool's name.
    const ToolDecision later =
        decide(complete("proposeMealPlan", planJson), [](const QString&) { return false; });
    // Same part as the "model reads" row above; only the predicate's answer differs, and it turns
    // the card into a caption.
    EXPECT_EQ(later.view, ToolView::captionPill);
    EXPECT_EQ(later.text, QStringLiteral("Couldn't render plan."));
    // The memory rows, whose cards the app does not draw, and a checkup output
    // that does not read.
    for (const char* name : {"proposeMemory", "confirmMemory", "logCheckup"}) {
        // everyCard claims that a card exists, so the caption must come from the missing model and
        // not from the predicate.
        const ToolDecision none = decide(complete(name, R"({"ok":true})"), everyCard);
        EXPECT_EQ(none.view, ToolView::captionPill) << name;
        // Both memory tools share one caption, so only logCheckup needs a different expectation.
        EXPECT_EQ(none.text, QString::fromLatin1(std::strcmp(name, "logCheckup") == 0
                                                     ? "Couldn't render checkup."
                                                     : "Couldn't render memory."))
            << name;
    }
}

TEST(AssistantPartDispatchTest, PlanStatesFollowTheRecordAndTheDay) {
    using Status = CardActionRecord::Status;
    struct Row {
        const char* type;
        Status status;
        bool verified;
        ProposedPlanState proposed;
        CommittedPlanState committed;
    };
    // The type is null where no action was recorded. A record that is not done counts as none: the
    // failed commitPlan row expects the same as the verified row without a record. Verification
    // alone sets the first committed flag but no proposed one. With commitPlan it also sets the
    // second proposed flag, which commitAndEat sets without being verified. A discarded plan stays
    // discarded even if verification would succeed.
    const Row rows[] = {
        {nullptr, Status::done, false, {false, false, false}, {false, false}},
        {nullptr, Status::done, true, {false, false, false}, {true, false}},
        {"commitPlan", Status::done, false, {true, false, false}, {true, false}},
        {"commitPlan", Status::done, true, {true, true, false}, {true, false}},
        {"commitPlan", Status::failed, true, {false, false, false}, {true, false}},
        {"commitPlan", Status::pending, false, {false, false, false}, {false, false}},
        {"commitAndEat", Status::done, false, {true, true, false}, {true, false}},
        {"markEaten", Status::done, false, {false, false, false}, {true, false}},
        {"markEaten", Status::failed, false, {false, false, false}, {false, false}},
        {"discarded", Status::done, true, {false, false, true}, {false, true}},
    };
    for (const Row& row : rows) {
        // A row has no name of its own, so the trace is put together from type, status and
        // verification.
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(QString::fromLatin1(row.type ? row.type : "none"),
                              toString(row.status), row.verified ? "verified" : "open")
                         .toStdString());
        // Stays empty for rows without a type, which is how a card that was never acted on looks.
        QMap<QString, CardActionRecord> records;
        if (row.type)
            records.insert("c1", {QString::fromLatin1(row.type), row.status,
                                  QDateTime::currentDateTimeUtc(), std::nullopt});
        // Reduces the records to an optional action type, so the two state functions never see the
        // status themselves.
        const auto done = doneActionType(records, "c1");
        int asked = 0;
        // Verification is passed as a callback, which lets the state functions skip the question
        // when the action has already settled the answer.
        const auto verified = [&] {
            ++asked;
            return row.verified;
        };
        EXPECT_EQ(proposedPlanState(done, verified), row.proposed);
        EXPECT_EQ(committedPlanState(done, verified), row.committed);
    }
    // Verification is asked only where it decides.
    int asked = 0;
    const auto count = [&] {
        ++asked;
        return true;
    };
    // commitAndEat and markEaten settle their flags by themselves, and a proposed plan without a
    // done action has none set whatever the check says. So the callback must not run in these
    // three calls.
    proposedPlanState(QStringLiteral("commitAndEat"), count);
    committedPlanState(QStringLiteral("markEaten"), count);
    proposedPlanState(std::nullopt, count);
    EXPECT_EQ(asked, 0);

    // Without a second date the check passes; with one, both must be equal. A missing first date
    // does not match a given second one.
    EXPECT_TRUE(isPlanDay(QStringLiteral("2025-03-04"), std::nullopt));
    EXPECT_TRUE(isPlanDay(QStringLiteral("2025-03-04"), QStringLiteral("2025-03-04")));
    EXPECT_FALSE(isPlanDay(QStringLiteral("2025-03-05"), QStringLiteral("2025-03-04")));
    EXPECT_FALSE(isPlanDay(std::nullopt, QStringLiteral("2025-03-04")));
}

// The strict read every builder shares, over each builder of this set.
TEST(AssistantPartDispatchTest, EveryBuilderReadsStrictly) {
    using Build = std::function<bool(const QByteArray& output)>;
    // Reduces each builder to one question, whether it returns a model, so that builders with
    // different result types can share the checks.
    struct Builder {
        const char* name;
        QByteArray good; // a complete output
        Build build;
    };
    // Builders that need an input get a fixed valid one, or none where it is optional, so only the
    // output decides the result.
    const Builder builders[] = {
        {"plan", planJson,
         [](const QByteArray& o) {
             return ProposeMealPlanOutput::fromToolOutput(toolJson(o)).has_value();
         }},
        {"food add",
         R"({"ok":true,"normalizedMacros":{"proteinG":1,"carbsG":2,"fatG":3,"calories":40}})",
         [](const QByteArray& o) {
             return ProposeFoodAddOutput::fromTool(toolJson(foodInput), toolJson(o)).has_value();
         }},
        {"committed plan", R"({"planId":"p1","entryCount":2})",
         [](const QByteArray& o) {
             return CommitMealPlanOutput::fromTool(std::nullopt, toolJson(o)).has_value();
         }},
        {"refusal", R"({"error":"not_found","stated":2})",
         [](const QByteArray& o) {
             return FoodToolRefusal::fromToolOutput(toolJson(o)).has_value();
         }},
    };
    // Held for the whole loop, so the log lines of expected failures go to the capture.
    const LogCapture logs; // the plan logs its failures
    for (const Builder& b : builders) {
        SCOPED_TRACE(b.name);
        // Kept as an object so that single members can be replaced or added before the output is
        // written out again.
        QJsonObject good = JsonReader::parse(b.good).value().toObject();
        // Works on a copy, so each call differs from the good output in one member only. insert
        // replaces the value if the key is already there, as with ok in the food add output.
        const auto with = [&](const QString& key, const QJsonValue& value) {
            QJsonObject o = good;
            o.insert(key, value);
            return QJsonDocument(o).toJson(QJsonDocument::Compact);
        };
        EXPECT_TRUE(b.build(b.good));
        // An array, a string and null are valid JSON but not objects, and must give no model
        // instead of an empty one.
        EXPECT_FALSE(b.build("[]"));
        EXPECT_FALSE(b.build(R"("text")"));
        EXPECT_FALSE(b.build("null"));
        // Only records with an `ok` member read it (as a Bool, never tested).
        if (good.contains("ok")) {
            // The member has no influence on the result, yet a wrong type in it still rejects the
            // whole output.
            EXPECT_FALSE(b.build(with("ok", "yes"))) << "a string in the unused ok";
            EXPECT_FALSE(b.build(with("ok", 1))) << "1 is no Bool";
            // A false ok beside otherwise complete data still gives a model; callers cannot use
            // the model's presence as proof of success.
            EXPECT_TRUE(b.build(with("ok", false))) << "ok is never tested";
        }
        // Tools may add members without breaking older cards.
        EXPECT_TRUE(b.build(with("unknownMember", 5)));
        // A record without `ok` ignores it like any unknown member.
        EXPECT_EQ(b.build(with("ok", "ignored")), !good.contains("ok"));
    }
    // Null is absent; a whole number takes 2.0 and fails on 2.5.
    const auto plan = [](const QByteArray& o) {
        // Reads the output without any input, which the committed plan allows.
        return CommitMealPlanOutput::fromTool({}, toolJson(o));
    };
    // What counts is the value and not its spelling: 2.0 is the whole number 2, while 2.5 is
    // refused rather than rounded.
    EXPECT_EQ(plan(R"({"planId":"p","entryCount":2.0})")->entryCount, 2);
    EXPECT_FALSE(plan(R"({"planId":"p","entryCount":2.5})"));
    EXPECT_FALSE(plan(R"({"planId":"p","entryCount":null})"));
    EXPECT_FALSE(plan(R"({"entryCount":1})"));
    // Only types are checked, not sense: an empty id and a negative count both pass.
    EXPECT_EQ(plan(R"({"planId":"","entryCount":-3})")->entryCount, -3);
    const auto dated = CommitMealPlanOutput::fromTool(toolInput(R"({"planDate":"2025-03-04"})"),
                                                      toolJson(R"({"planId":"p","entryCount":1})"));
    // The output has no date in it; the planned day is taken from the arguments of the call.
    EXPECT_EQ(dated->planDate, QStringLiteral("2025-03-04"));
    const auto badInput = CommitMealPlanOutput::fromTool(
        toolInput(R"({"planDate":4})"), toolJson(R"({"planId":"p","entryCount":1})"));
    // An unreadable input costs only the date, because the output alone is enough for the card.
    // Other builders, such as the one for food adds, do need their input.
    ASSERT_TRUE(badInput);
    EXPECT_FALSE(badInput->planDate);
    // The saved entries are read when listed; ids that do not read leave
    // them out and keep the card.
    EXPECT_EQ(plan(R"({"planId":"p","entryCount":2,"entryIds":["e1","e2"]})")->entryIds,
              QStringList({"e1", "e2"}));
    // Unset, not an empty list, so a caller can tell "not listed" from "nothing saved".
    EXPECT_FALSE(plan(R"({"planId":"p","entryCount":2})")->entryIds);
    // The wrong element type is forgiven here, unlike a wrong type in entryCount, since the ids
    // are an extra.
    ASSERT_TRUE(plan(R"({"planId":"p","entryCount":2,"entryIds":[1,2]})"));
    EXPECT_FALSE(plan(R"({"planId":"p","entryCount":2,"entryIds":[1,2]})")->entryIds);
}

TEST(AssistantPartDispatchTest, RefusalMessages) {
    // Starts with a blank because it is appended directly to another sentence.
    const QString hint = QStringLiteral(
        " The calories look like the per 100 g column and the macros like the per serving column. "
        "Check the label.");
    const QString notSaved = QStringLiteral("This change was not saved.");
    // Figures are rounded to whole numbers with halves going away from zero: 412.4 becomes 412,
    // 1799.5 becomes 1800 and -0.5 becomes -1. If a figure is missing, the general sentence
    // replaces the one with numbers, but the hint is still appended. The label question ignores
    // the hint. Error codes are matched by exact case, and an unknown or empty code still gives
    // the general sentence.
    const std::pair<const char*, QString> rows[] = {
        {R"({"error":"caloric_inconsistency","stated":250,"computed":412.4})",
         "Change not saved. Stated 250 kcal but the macros compute to 412 kcal."},
        {R"({"error":"caloric_inconsistency","stated":250,"computed":412.4,"crossColumnHint":"kcal_per100g_macros_per_serving"})",
         "Change not saved. Stated 250 kcal but the macros compute to 412 kcal." + hint},
        {R"({"error":"caloric_inconsistency","stated":250})", notSaved},
        {R"({"error":"caloric_inconsistency","stated":250,"crossColumnHint":"kcal_per100g_macros_per_serving"})",
         notSaved + hint},
        {R"({"error":"caloric_inconsistency","stated":1799.5,"computed":-0.5})",
         "Change not saved. Stated 1800 kcal but the macros compute to -1 kcal."},
        {R"({"error":"label_basis_required","crossColumnHint":"kcal_per100g_macros_per_serving"})",
         "Waiting for the label column choice, per 100 g or per serving."},
        {R"({"error":"serving_size_required_for_per_serving"})",
         "Serving size is needed to convert per serving values."},
        {R"({"error":"not_found"})", "This food cannot be edited from here."},
        {R"({"error":"cross_user_edit_refused"})", "This food cannot be edited from here."},
        {R"({"error":"Caloric_inconsistency","stated":1,"computed":2})", notSaved},
        {R"({"error":""})", notSaved},
    };
    for (const auto& [json, message] : rows) {
        SCOPED_TRACE(json);
        const auto refusal = FoodToolRefusal::fromToolOutput(toolJson(json));
        // The message is read from the optional below, so an output that gave no refusal must end
        // the test here.
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message(), message);
    }
    // These are not refusals at all: a hint or figure has the wrong type, the error is no string
    // or is missing, or a figure is out of range. 1e300 is valid JSON, yet it is rejected here,
    // while the recipe reader limits such a value instead.
    for (const char* none :
         {R"({"error":"x","crossColumnHint":true})", R"({"error":"x","stated":"250"})",
          R"({"error":5})", R"({"ok":false})", R"({"error":"x","stated":1e300})"}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(FoodToolRefusal::fromToolOutput(toolJson(none)));
    }
}

TEST(AssistantPartDispatchTest, ProposedFoodAddTakesInputAndRoundedCalories) {
    const auto food = ProposeFoodAddOutput::fromTool(toolInput(foodInput), toolJson(foodOutput));
    ASSERT_TRUE(food);
    // The output does not repeat the name; it comes from the arguments of the call.
    EXPECT_EQ(food->name, QStringLiteral("Granola"));
    EXPECT_EQ(food->calories, 416);
    // Members the tool did not send stay unset or empty and do not prevent the card.
    EXPECT_FALSE(food->brand);
    EXPECT_FALSE(food->isPublic);
    EXPECT_TRUE(food->dupCandidates.isEmpty());
    // The value is spliced in without quotes, so "164.5" arrives as a JSON number. A rejected
    // output comes back as nullopt, which keeps it apart from a count of 0.
    const auto calories = [](const char* value) {
        const QByteArray out =
            QByteArray(R"({"normalizedMacros":{"proteinG":1,"carbsG":2,"fatG":3,"calories":)") +
            value + "}}";
        const auto food = ProposeFoodAddOutput::fromTool(toolInput(foodInput), toolJson(out));
        return food ? std::optional<qint64>(food->calories) : std::nullopt;
    };
    // Halves go away from zero, on the negative side too: 164.5 gives 165, 164.49 gives 164 and
    // -0.5 gives -1.
    EXPECT_EQ(calories("164.5"), 165);
    EXPECT_EQ(calories("164.49"), 164);
    EXPECT_EQ(calories("-0.5"), -1);
    // Too large for a qint64, so there is no model rather than a wrapped or cut-off number.
    EXPECT_EQ(calories("1e300"), std::nullopt);
    // Without an input, or with one that has no name, there is nothing to title the card with.
    EXPECT_FALSE(ProposeFoodAddOutput::fromTool(std::nullopt, toolJson(foodOutput)));
    EXPECT_FALSE(
        ProposeFoodAddOutput::fromTool(toolInput(R"({"brand":"b"})"), toolJson(foodOutput)));
    // fatG is missing: the macros are needed as a full set.
    EXPECT_FALSE(ProposeFoodAddOutput::fromTool(
        toolInput(foodInput),
        toolJson(R"({"normalizedMacros":{"proteinG":1,"carbsG":2,"calories":3}})")));
    // One incomplete candidate rejects the whole output; it is not dropped from the list, unlike
    // an incomplete entry in a deletion.
    EXPECT_FALSE(ProposeFoodAddOutput::fromTool(
        toolInput(foodInput), toolJson(R"({"normalizedMacros":{"proteinG":1,"carbsG":2,"fatG":3,)"
                                       R"("calories":3},"dupCandidates":[{"name":"x"}]})")));
    // The presence of error decides, not its text: even an empty string beside complete macros
    // means no model.
    EXPECT_FALSE(ProposeFoodAddOutput::fromTool(
        toolInput(foodInput), toolJson(R"({"error":"","normalizedMacros":{"proteinG":1,)"
                                       R"("carbsG":2,"fatG":3,"calories":3}})")));
}

TEST(AssistantPartDispatchTest, PlanMealIdsDeltasAndOneLogPerCall) {
    // The call id matters only for the log, so cases that are not about logging leave it empty.
    const auto plan = [](const QByteArray& json, const QString& callId = {}) {
        return ProposeMealPlanOutput::fromToolOutput(toolJson(json), callId);
    };
    // Wraps a list of meals in an otherwise valid plan. extra goes in before the closing brace, so
    // it has to begin with its own comma.
    const auto withMeals = [](const QByteArray& meals, const QByteArray& extra = {}) {
        return R"({"totals":{"kcal":1,"proteinG":1,"carbsG":1,"fatG":1},"meals":)" + meals + extra +
               "}";
    };
    const auto model = plan(planJson);
    ASSERT_TRUE(model);
    // Meal type, food id and amount joined by hyphens, with the amount always showing a decimal:
    // 120 becomes "120.0".
    EXPECT_EQ(model->meals.at(0).id(), QStringLiteral("breakfast-abc-120.0"));
    const auto rice = plan(
        withMeals(R"([{"foodName":"Rice","quantity":1,"unit":"g","amountG":80},)"
                  R"({"foodName":"Rice","quantity":1,"unit":"g","amountG":87.5,"pinned":false}])"));
    ASSERT_TRUE(rice);
    // Without a meal type the first piece is empty, and the food's name stands in for a missing
    // food id. The amount then tells two portions of the same food apart.
    EXPECT_EQ(rice->meals.at(0).id(), QStringLiteral("-Rice-80.0"));
    EXPECT_EQ(rice->meals.at(1).id(), QStringLiteral("-Rice-87.5"));
    EXPECT_FALSE(rice->meals.at(0).pinned);
    EXPECT_EQ(rice->meals.at(1).pinned, false);
    // A plan without meals is still a plan; it is the missing meals member further down that
    // fails.
    EXPECT_TRUE(plan(withMeals("[]"))->meals.isEmpty());

    using Delta = ProposeMealPlanOutput::DeltaPct;
    // This member is read leniently. A bare number fills the first field, text or an array gives a
    // delta with nothing set, and in an object one bad value is dropped while the others stay. The
    // key for protein is "protein", so "proteinG" is not picked up.
    const std::pair<const char*, Delta> deltas[] = {
        {"12.5", {12.5, std::nullopt, std::nullopt, std::nullopt}},
        {R"("up")", {}},
        {"[1]", {}},
        {R"({"kcal":"x","protein":2,"carbs":3,"fat":4})", {std::nullopt, 2, 3, 4}},
        {R"({"kcal":1,"proteinG":2})", {1, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& [json, delta] : deltas) {
        SCOPED_TRACE(json);
        const auto m = plan(withMeals("[]", QByteArray(R"(,"deltaPct":)") + json));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->deltaPct, delta);
    }
    // Null counts as absent, so there is no delta at all, in contrast to "up", which gives an
    // empty one.
    EXPECT_FALSE(plan(withMeals("[]", R"(,"deltaPct":null)"))->deltaPct);

    // Opened only now, so nothing logged by the reads above is counted.
    LogCapture logs;
    const QString category = QStringLiteral("com.kolvane.app.ProposeMealPlan");
    // The same failing call is read twice and may log only once, so a card that is rebuilt again
    // and again does not flood the log. The ids c-2 and c-3 are new and log one line each: four
    // failures, three lines.
    EXPECT_FALSE(plan(R"({"totals":{"kcal":1,"proteinG":1,"carbsG":1,"fatG":1}})", "c-1"));
    EXPECT_FALSE(plan(R"({"totals":{"kcal":1,"proteinG":1,"carbsG":1,"fatG":1}})", "c-1"));
    EXPECT_FALSE(plan(
        withMeals(R"([{"foodName":"Secret","quantity":"lots","unit":"g","amountG":1}])"), "c-2"));
    // The meals are fine here; the incomplete totals for lunch alone are enough to reject the
    // plan.
    EXPECT_FALSE(plan(withMeals("[]", R"(,"mealTotals":{"lunch":{"kcal":1}})"), "c-3"));
    const QStringList lines = logs.texts(category);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("decode failed: "))) << line.toStdString();
    // The line names the missing member, which is what makes it useful without showing any of the
    // data.
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("meals")));
    EXPECT_FALSE(lines.at(1).contains(QStringLiteral("lots"))); // values never reach the log
    EXPECT_FALSE(lines.at(1).contains(QStringLiteral("Secret")));
}

TEST(AssistantPartDispatchTest, CommittedRecipeReadsFiguresFromTheInput) {
    // The input repeats a name and carries figures with fractions, to show which side wins and how
    // they are rounded. One ingredient has only an id and the other only a name; both are
    // accepted.
    const QByteArray input =
        R"({"name":"ignored","cookingMethod":"baked","cookedWeightG":452.6,)"
        R"("ingredients":[{"foodId":"a"},{"foodName":"b"}],)"
        R"("derivedPer100g":{"kcal":164.5,"proteinG":12.5,"carbsG":20,"fatG":-0.5}})";
    const auto recipe = CommitRecipeOutput::fromTool(
        toolInput(input), toolJson(R"({"id":"r1","name":"Pie","created":false})"));
    ASSERT_TRUE(recipe);
    // The name in the output wins over the one in the input.
    EXPECT_EQ(recipe->name, QStringLiteral("Pie"));
    // 164.5 rounds up to 165.
    EXPECT_EQ(recipe->kcalPer100g, 165);
    EXPECT_EQ(recipe->ingredientCount, 2);
    // True when no model results, so the rejections below read as one condition each.
    const auto none = [&](const QByteArray& in, const QByteArray& out) {
        return !CommitRecipeOutput::fromTool(toolInput(in), toolJson(out));
    };
    const QByteArray ok = R"({"id":"r1","name":"Pie"})";
    // In order: an error even if empty, a missing name in the output, no input, a derived set
    // without fatG, an ingredient that is no object, and a created flag that is no Bool.
    EXPECT_TRUE(none(input, R"({"id":"r1","name":"Pie","error":""})"));
    EXPECT_TRUE(none(input, R"({"id":"r1"})"));
    EXPECT_TRUE(none({}, ok));
    EXPECT_TRUE(
        none(R"({"cookedWeightG":1,"derivedPer100g":{"kcal":1,"proteinG":1,"carbsG":1}})", ok));
    EXPECT_TRUE(none(R"({"cookedWeightG":1,"ingredients":[3],)"
                     R"("derivedPer100g":{"kcal":1,"proteinG":1,"carbsG":1,"fatG":1}})",
                     ok));
    EXPECT_TRUE(none(input, R"({"id":"r1","name":"Pie","created":"yes"})"));
    // Huge figures are held to the range rather than wrapped.
    const auto huge = CommitRecipeOutput::fromTool(
        toolInput(
            R"({"cookedWeightG":1,"derivedPer100g":{"kcal":1e300,"proteinG":1,"carbsG":1,"fatG":1}})"),
        toolJson(ok));
    ASSERT_TRUE(huge);
    // Here 1e300 becomes the largest qint64, whereas the calories of a proposed food reject the
    // same figure.
    EXPECT_EQ(huge->kcalPer100g, std::numeric_limits<qint64>::max());
}

TEST(AssistantPartDispatchTest, UsdaAutoAddNeedsTheTextItsStatusNames) {
    using Status = AutoAddUsdaFoodOutput::Status;
    const auto build = [](const QByteArray& out, const QByteArray& in = {}) {
        return AutoAddUsdaFoodOutput::fromTool(toolInput(in), toolJson(out));
    };
    // For an added food the text comes from name. The fdcId may be written as 12.0 because that is
    // a whole number.
    EXPECT_EQ(
        build(R"({"status":"added","name":"Rolled oats","fdcId":12.0})", R"({"userTerm":"oats"})"),
        (AutoAddUsdaFoodOutput{Status::added, "Rolled oats", QStringLiteral("oats")}));
    // When confirmation is needed the text comes from description instead. A userTerm of the wrong
    // type is dropped and does not reject the output.
    EXPECT_EQ(
        build(R"({"status":"confirm_required","description":"Oats, raw"})", R"({"userTerm":5})"),
        (AutoAddUsdaFoodOutput{Status::confirmRequired, "Oats, raw", std::nullopt}));
    // The first two have a text, but under the member that belongs to the other status. The rest
    // have a status in the wrong case, no status, or an fdcId that is no whole number.
    for (const char* none :
         {R"({"status":"added","description":"x"})", R"({"status":"confirm_required","name":"x"})",
          R"({"status":"Added","name":"x"})", R"({"name":"x"})",
          R"({"status":"added","name":"x","fdcId":1.5})",
          R"({"status":"added","name":"x","fdcId":"1"})"}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(build(none));
    }
}

TEST(AssistantPartDispatchTest, LoggedEstimateTakesOverridesOverTheEstimate) {
    // Gives both a plain and an override value for quantity and calories, with different numbers,
    // so the checks show which one was taken.
    const QByteArray input =
        R"({"name":"Salad","mealType":"lunch","date":"2025-03-04","fullQuantityG":150,)"
        R"("overrideFullQuantityG":200,"proteinPer100g":12.25,"carbsPer100g":5,"fatPer100g":3,)"
        R"("kcalPer100g":100,"overrideKcalPer100g":150,)"
        R"("items":[{"name":"Chicken","amountG":120,"kcalPer100g":1,"proteinPer100g":1,)"
        R"("carbsPer100g":1,"fatPer100g":1}]})";
    const auto build = [](const QByteArray& in, const QByteArray& out) {
        return CommitFoodEstimateOutput::fromTool(toolInput(in), toolJson(out));
    };
    const auto food = build(input, R"({"foodId":"f1","foodName":"Chicken salad","created":true})");
    ASSERT_TRUE(food);
    // The stored food's name comes before the name in the input.
    EXPECT_EQ(food->foodName, QStringLiteral("Chicken salad"));
    // 200 from the override replaces 150.
    EXPECT_EQ(food->fullQuantityG, 200);
    EXPECT_EQ(food->kcalPer100g, 150);
    // Nothing overrides the protein, and it keeps its fraction instead of being rounded.
    EXPECT_EQ(food->proteinPer100g, 12.25);
    EXPECT_EQ(food->date, QStringLiteral("2025-03-04"));
    ASSERT_EQ(food->items.size(), 1);
    // Items get fresh ids on every read: two reads of one part never match.
    EXPECT_NE(food, build(input, R"({"foodId":"f1","foodName":"Chicken salad"})"));
    // Without a foodName the input's name is used, and an error of null counts as no error.
    EXPECT_EQ(build(input, R"({"foodId":"f1","error":null})")->foodName, QStringLiteral("Salad"));
    // An empty string is still an error, in contrast to the null just above.
    EXPECT_FALSE(build(input, R"({"foodId":"f1","error":""})"));
    EXPECT_FALSE(build(input, R"({"foodName":"x"})"));
    EXPECT_FALSE(build({}, R"({"foodId":"f1"})"));
    // This input has no kcalPer100g and no override that could take its place.
    EXPECT_FALSE(build(R"({"fullQuantityG":1,"proteinPer100g":1,"carbsPer100g":1,"fatPer100g":1})",
                       R"({"foodId":"f1"})"));
    EXPECT_FALSE(build(R"({"overrideFullQuantityG":1,"proteinPer100g":1,"carbsPer100g":1,)"
                       R"("fatPer100g":1,"kcalPer100g":1,"items":[{"name":"x"}]})",
                       R"({"foodId":"f1"})"));
}

TEST(AssistantPartDispatchTest, DeletionsKeepOnlyFullyDescribedEntries) {
    // The first entry lacks only its food name, the second its date. The false ok is read for its
    // type and does not reject the deletion.
    const auto deleted = DeleteMealEntriesOutput::fromToolOutput(
        toolJson(R"({"ok":false,"deletedCount":2,"deletedEntries":[)"
                 R"({"id":"e1","quantityG":80,"mealType":"lunch","entryDate":"2025-03-04"},)"
                 R"({"id":"e2","foodName":"Rice","quantityG":80,"mealType":"lunch"}]})"));
    ASSERT_TRUE(deleted);
    // The count is the tool's own figure and is not corrected to the entries kept, so it can be
    // larger than the list.
    EXPECT_EQ(deleted->deletedCount, 2);
    ASSERT_EQ(deleted->entries.size(), 1);
    // A missing food name leaves an empty one, and the entry is still shown.
    EXPECT_EQ(deleted->entries.first().foodName, QString());
    // The list of entries may be missing altogether; the count is enough.
    EXPECT_TRUE(DeleteMealEntriesOutput::fromToolOutput(toolJson(R"({"deletedCount":0})")));
    EXPECT_FALSE(
        DeleteMealEntriesOutput::fromToolOutput(toolJson(R"({"deletedCount":1,"error":"x"})")));
    EXPECT_FALSE(
        DeleteMealEntriesOutput::fromToolOutput(toolJson(R"({"deletedCount":1,"ok":"yes"})")));
    // The member is called id in the JSON and foodId in the model. As above, a false ok passes but
    // an ok of another type does not.
    EXPECT_EQ(DeactivateFoodOutput::fromToolOutput(toolJson(R"({"ok":false,"id":"f1"})"))->foodId,
              QStringLiteral("f1"));
    EXPECT_FALSE(DeactivateFoodOutput::fromToolOutput(toolJson(R"({"id":"f1","error":""})")));
    EXPECT_FALSE(DeactivateFoodOutput::fromToolOutput(toolJson(R"({"id":"f1","ok":"no"})")));
    // Rows whose card comes later still show their caption when no model reads.
    EXPECT_EQ(decide(complete("deleteMealEntries", R"({"ok":true})"), everyCard).text,
              QStringLiteral("Couldn't render deletion."));
    // A count of 2.5 is no whole number, so no model is built although a card would be available.
    EXPECT_EQ(
        decide(complete("addMealEntries", R"({"createdCount":2.5,"entries":[]})"), everyCard).text,
        QStringLiteral("Couldn't render result."));
    // With a whole count the predicate now says no, and the caption is the same.
    EXPECT_EQ(decide(complete("addMealEntries", R"({"createdCount":2,"entries":[]})"),
                     [](const QString&) { return false; })
                  .text,
              QStringLiteral("Couldn't render result."));
}

TEST(AssistantPartDispatchTest, SearchRowsFollowTheCallsState) {
    using Row = SearchFoodsRowModel;
    const QByteArray results =
        R"({"count":1,"results":[{"id":"f1","name":"Oats","kcalPer100g":380,"proteinG":13,)"
        R"("carbsG":60,"fatG":7}]})";
    // Builds a search part and its row in one step. An empty output text leaves the output unset,
    // as in the tool helper above.
    const auto row = [](UIMessage::ToolState state, const QByteArray& input,
                        const QByteArray& output) {
        std::optional<JSONValue> out;
        if (!output.isEmpty())
            out = toolJson(output);
        return Row::fromPart(
            UIMessage::Part::tool("s1", "searchFoods", state, toolInput(input), out));
    };
    // No row at all for a text part, even if its text is the tool's name, nor for a tool name in
    // another case.
    EXPECT_FALSE(Row::fromPart(UIMessage::Part::text("t", "searchFoods")));
    EXPECT_FALSE(
        Row::fromPart(UIMessage::Part::tool("s1", "SearchFoods", UIMessage::ToolState::pending())));
    // Pending means that the call has no usable query yet; InFlight means that there is one to
    // show.
    EXPECT_EQ(row(UIMessage::ToolState::pending(), {}, {})->state, Row::RowState(Row::Pending{}));
    const auto inFlight =
        row(UIMessage::ToolState::pending(), R"({"query":"","queries":["","oats","rice"]})", {});
    EXPECT_EQ(inFlight->state, Row::RowState(Row::InFlight{}));
    // Empty strings are skipped, first the single query and then those in the list, so "oats" is
    // the first one left.
    EXPECT_EQ(inFlight->query, QStringLiteral("oats"));
    // A query of the wrong type is treated like an input that has not arrived, not like a failure.
    EXPECT_EQ(row(UIMessage::ToolState::pending(), R"({"query":5})", {})->state,
              Row::RowState(Row::Pending{}));
    // The results would read, but the failed state comes first and its text is passed on.
    EXPECT_EQ(row(UIMessage::ToolState::error("boom"), {}, results)->state,
              Row::RowState(Row::Failed{"boom"}));
    // A finished call without an output and one whose output does not read end in the same
    // failure, so the row never stays waiting.
    EXPECT_EQ(row(UIMessage::ToolState::complete(), {}, {})->state,
              Row::RowState(Row::Failed{"Couldn't parse results."}));
    EXPECT_EQ(row(UIMessage::ToolState::complete(), {}, "[]")->state,
              Row::RowState(Row::Failed{"Couldn't parse results."}));
    const auto done = row(UIMessage::ToolState::complete(), {}, results);
    // std::get further down throws if the state is another alternative, so a wrong state ends the
    // test here.
    ASSERT_TRUE(std::holds_alternative<Row::Complete>(done->state));
    EXPECT_EQ(done->query, QString()); // the output's query, empty without an input
    EXPECT_EQ(std::get<Row::Complete>(done->state).output.results.size(), 1);
}
