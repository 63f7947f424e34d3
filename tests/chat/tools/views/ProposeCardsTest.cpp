/*
 * Checks the texts, states and actions of the chat tool cards, mostly without painting them.
 * Static derive functions turn a payload into display values, and tests compare those directly;
 * live cards are built where clicks, redraws or kept state matter. The longest test drives a food
 * proposal through AssistantPartRow, with recording callbacks standing in for the chat actions,
 * from the visibility choice through the add to a failed change. Haptics recordings and the
 * reduced motion setting are shared between tests, so recordings are cleared before they are
 * checked and the setting is switched back after use.
 */
#include "chat/tools/views/AssistantPartRow.h"
#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/CombinedSearchFoodsCard.h"
#include "chat/tools/views/DeactivateFoodCard.h"
#include "chat/tools/views/DeleteMealEntriesCard.h"
#include "chat/tools/views/ProposeFoodAddCard.h"
#include "chat/tools/views/ProposeFoodEstimateCard.h"
#include "chat/tools/views/ProposeRecipeCard.h"
#include "chat/tools/views/RecordingCardActions.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "ui/Appearance.h"
#include "ui/VisibilityChip.h"
#include "ui/VisibilitySegmentedControl.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace {

JSONValue json(const QByteArray& text) {
    return JSONValue::fromJson(JsonReader::parse(text));
}

// Builds a finished tool call. An empty input stays nullopt instead of being parsed, since an
// empty byte array is not a JSON document.
UIMessage::Part toolPart(const QString& name, const QByteArray& output,
                         const QByteArray& input = {}, const QString& callId = "call-1") {
    std::optional<JSONValue> in;
    if (!input.isEmpty())
        in = json(input);
    return UIMessage::Part::tool(callId, name, UIMessage::ToolState::complete(), in, json(output));
}

// The id and date are fixed because the amount and name checks do not depend on them.
DeleteMealEntriesOutput::Entry entry(const QString& name, double grams, const QString& meal) {
    return {QStringLiteral("e1"), name, grams, meal, QStringLiteral("2025-03-04")};
}

// Ends with `*result` once `*open` is set.
QCoro::Task<bool> gatedResult(const bool* open, const bool* result) {
    // Checks the gate every 5 ms and reads the result after it opens, so a test may still change
    // the result while the gate is shut. Both pointers must outlive the coroutine.
    while (!*open)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return *result;
}

// The brand is present but empty, which the card must treat as no brand.
const QByteArray oatMilkInput = R"({"name":"Oat milk","brand":""})";
const QByteArray oatMilkOutput =
    R"({"normalizedMacros":{"proteinG":1.04,"carbsG":6.5,"fatG":1.5,"calories":46},"isPublic":false})";

} // namespace

TEST(DeleteMealEntriesCardTest, HeadingRowsAndAmounts) {
    // Just a count of one takes the singular; zero reads as plural.
    const std::pair<qint64, const char*> headings[] = {
        {1, "Entry removed"}, {0, "Entries removed"}, {2, "Entries removed"}};
    for (const auto& [count, heading] : headings)
        EXPECT_EQ(DeleteMealEntriesCard::derive({{count, {}}}).heading, heading);

    // With a count but no entries there is nothing to list, and the hint tells the user how to
    // undo.
    const auto hint = DeleteMealEntriesCard::derive({{3, {}}});
    EXPECT_EQ(hint.hint, "To undo, re-add from chat.");
    EXPECT_TRUE(hint.rows.isEmpty());

    // Whole grams have no decimals and others get one, so 100.04 becomes 100.0 and 12.34 becomes
    // 12.3. The test is whether the value is whole, not whether its rounded form is. The first
    // letter of the meal is raised, accented ones included, and the rest is left alone, so LUNCH
    // stays as it is. An empty meal still leaves the separator.
    const std::pair<DeleteMealEntriesOutput::Entry, const char*> amounts[] = {
        {entry("Nuts", 100, "snack"), "100 g · Snack"},
        {entry("Nuts", 100.04, "snack"), "100.0 g · Snack"},
        {entry("Nuts", 12.34, "lunch"), "12.3 g · Lunch"},
        {entry("Nuts", 150, "LUNCH"), "150 g · LUNCH"},
        {entry("Nuts", 150, "éclair time"), "150 g · Éclair time"},
        {entry("Nuts", 150, ""), "150 g · "},
    };
    for (const auto& [e, text] : amounts)
        EXPECT_EQ(DeleteMealEntriesCard::amountText(e), QString::fromUtf8(text));

    // An entry without a name shows an em dash, so its row does not look blank.
    const auto rows = DeleteMealEntriesCard::derive({{1, {entry("", 100, "snack")}}}).rows;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, "\u2014");
}

// The food id does not reach the text: two different foods give the same line and the same
// accessible name.
TEST(DeactivateFoodCardTest, EveryRemovalReadsTheSame) {
    DeactivateFoodCard a(DeactivateFoodCard::Fields{{"food-1"}});
    DeactivateFoodCard b(DeactivateFoodCard::Fields{{"food-2"}});
    EXPECT_EQ(a.accessibleName(), "Food removed. Hidden from your library.");
    EXPECT_EQ(a.accessibleName(), b.accessibleName());
    EXPECT_EQ(a.display().line, b.display().line);
}

TEST(ProposeRecipeCardTest, CookedLineWarningAndBadge) {
    ProposeRecipeOutput recipe;
    recipe.name = "Tray bake";
    recipe.estimatedCookedWeightG = 349.5;
    recipe.cookingMethod = "baked";
    recipe.kcalTotal = 1225;
    recipe.confidence = ProposeRecipeOutput::Confidence::medium;
    struct Row {
        const char* what;
        double weight;
        bool overridden;
        std::optional<QString> method;
        const char* line;
    };
    // An estimated weight carries a tilde and is rounded, so 349.5 becomes ~350g. A weight from
    // the user drops the tilde and says whose it is. An empty method counts as a missing one and
    // leaves no dangling separator.
    const Row rows[] = {
        {"estimated", 349.5, false, "baked", "~350g cooked · baked"},
        {"the user's weight", 420, true, std::nullopt, "420g cooked (your weight)"},
        {"an empty method", 420, false, "", "~420g cooked"},
    };
    // The same recipe is changed on each pass, so the checks after the loop run with the values of
    // the last row: 420 g, not overridden, empty method.
    for (const Row& row : rows) {
        recipe.estimatedCookedWeightG = row.weight;
        recipe.cookedWeightOverridden = row.overridden;
        recipe.cookingMethod = row.method;
        EXPECT_EQ(ProposeRecipeCard::derive({recipe}).cookedLine, QString::fromUtf8(row.line))
            << row.what;
    }

    // The badge shortens the confidence to MED, while the accessible label spells it out for a
    // screen reader.
    const auto plain = ProposeRecipeCard::derive({recipe});
    EXPECT_EQ(plain.badge, "MED");
    EXPECT_EQ(plain.badgeColor, PulseColor::PulseBlue);
    EXPECT_FALSE(plain.warning);
    EXPECT_TRUE(plain.rows.isEmpty());
    EXPECT_EQ(plain.accessibleLabel,
              "Recipe preview for Tray bake. 0 ingredients, total 1225 kilocalories. "
              "Confidence medium.");

    // The flag stays set for the next check too, which shows that unresolved ingredients win over
    // partial data when both apply.
    recipe.partialData = true;
    EXPECT_EQ(ProposeRecipeCard::derive({recipe}).warning,
              "Some micros under-covered \u2014 numbers may be partial.");
    recipe.unresolvedCount = 2;
    EXPECT_EQ(ProposeRecipeCard::derive({recipe}).warning,
              "2 ingredients not in catalog \u2014 numbers may be partial.");

    // Repeated ids stay two rows.
    recipe.perIngredient = {{"f1", "Beef", 100.4, 90, 250}, {"f1", "Beef", 50, 40, 120}};
    // Both rows come from food f1, so the id alone cannot be the key. The amounts round to whole
    // grams, 100.4 to 100g.
    const auto rowsShown = ProposeRecipeCard::derive({recipe}).rows;
    ASSERT_EQ(rowsShown.size(), 2);
    EXPECT_NE(rowsShown[0].key, rowsShown[1].key);
    EXPECT_EQ(rowsShown[0].amount, "100g");
    EXPECT_EQ(rowsShown[1].kcal, "120");
}

TEST(ProposeFoodEstimateCardTest, SectionsLabelAndAssumptions) {
    ProposeFoodEstimateResponse estimate;
    estimate.name = "Chicken curry";
    estimate.fullQuantityG = 420;
    estimate.fullPortion = {446, 31, 40, 18};
    estimate.confidence = EstimateConfidence::low;
    EstimateItem rice;
    rice.name = "Rice";
    rice.amountG = 149.5;
    // Contribution runs kcal, protein, carbs, fat, while MacroFigures below runs protein, fat,
    // carbs, kcal.
    rice.contribution = EstimateItem::Contribution{176.4, 3.5, 38.9, 0.5};
    EstimateItem naan;
    naan.name = "Naan";
    naan.amountG = 149.4;
    // Naan appears twice and has no contribution, so the item count must not merge equal names and
    // those rows must do without pills.
    estimate.items = {rice, naan, naan};
    estimate.assumptions = {"a", "b", "c", "d", "e"};
    estimate.kcalBalanceWarning = EstimateKcalBalanceWarning{612.4, 540.6, 13};
    estimate.dupCandidates = {{"d1", "Curry", QString()}, {"d2", "Curry", QStringLiteral("Café")}};

    ProposeFoodEstimateCard card({estimate});
    auto d = card.display();
    EXPECT_EQ(d.confidence.text, "Estimated");
    EXPECT_FALSE(d.source);
    ASSERT_EQ(d.items.size(), 3);
    // Halves round up here: 149.5 gives 150g and 149.4 gives 149g. The rice figures 3.5, 0.5, 38.9
    // and 176.4 become 4, 1, 39 and 176 in pill order.
    EXPECT_EQ(d.items[0].amount, "150g");
    EXPECT_EQ(d.items[1].amount, "149g");
    EXPECT_EQ(d.items[0].pills, (MacroFigures{4, 1, 39, 176}));
    EXPECT_FALSE(d.items[1].pills);
    // Both sides are rounded on their own, 612.4 to 612 and 540.6 to 541.
    EXPECT_EQ(d.balanceNote,
              "Calorie balance note. Computed from macros is 612 kcal vs stated 541 kcal.");
    // An empty brand adds no separator, so the first candidate is its name alone.
    EXPECT_EQ(d.candidates, (QStringList{"Curry", "Curry \u00B7 Café"}));
    EXPECT_EQ(d.accessibleLabel,
              "Estimate for Chicken curry. 3 items on the plate. Full portion about 420 grams: "
              "31 grams protein, 18 grams fat, 40 grams carbs, 446 kilocalories.");
    EXPECT_EQ(card.accessibleName(), d.accessibleLabel);

    // Collapsed, the list keeps the first two of five, and the toggle gives the full count rather
    // than the hidden one.
    EXPECT_EQ(d.assumptions, (QStringList{"a", "b"}));
    EXPECT_EQ(d.assumptionsToggle, "Show all (5)");
    card.assumptionsToggle()->click();
    // The display is a snapshot, so it has to be read again after the click.
    d = card.display();
    EXPECT_EQ(d.assumptions.size(), 5);
    EXPECT_EQ(d.assumptionsToggle, "Show less");
    // New data of the same call keeps the expanded list.
    card.setFields({estimate});
    EXPECT_TRUE(card.showAllAssumptions());

    estimate.items.clear();
    estimate.assumptions = {"a", "b"};
    estimate.confidence = EstimateConfidence::medium;
    estimate.weightSource = EstimateWeightSource::measured;
    // The second argument says whether all assumptions are shown. Two of them fit the collapsed
    // list, so there is no toggle, and without items the label skips the sentence that counts
    // them.
    d = ProposeFoodEstimateCard::derive({estimate}, false);
    EXPECT_EQ(d.confidence.text, "Reviewed estimate");
    EXPECT_EQ(d.source->text, "Camera estimate");
    EXPECT_FALSE(d.assumptionsToggle);
    EXPECT_TRUE(d.accessibleLabel.startsWith("Estimate for Chicken curry. Full portion"));
}

TEST(ProposeFoodAddCardTest, ActionsAreaByInputs) {
    using A = ProposeFoodAddCardModel::Actions;
    const auto confirm = [](bool) {};
    const auto update = [](bool) -> QCoro::Task<bool> { co_return true; };
    // One combination of inputs and the actions area it must lead to.
    struct Row {
        const char* what;
        bool added;
        bool hasConfirm;
        bool showVisibility;
        bool hasFoodId;
        bool hasUpdate;
        A actions;
    };
    // Before the add, a missing confirm callback removes the area altogether, and visibility
    // decides between the choice with a button and the button alone. After the add, the chip needs
    // visibility, a food id and an update callback together; if one is missing, the added button
    // takes its place. The confirm callback no longer counts then, as the fully equipped row
    // without one shows.
    const Row rows[] = {
        {"not added, no add callback", false, false, true, false, false, A::none},
        {"not added", false, true, true, false, false, A::visibilityAndAdd},
        {"not added, guest", false, true, false, false, false, A::addOnly},
        {"added with everything", true, false, true, true, true, A::addedWithChip},
        {"added, guest", true, true, false, true, true, A::addedButton},
        {"added, no food id", true, true, true, false, true, A::addedButton},
        {"added, no update", true, true, true, true, false, A::addedButton},
    };
    for (const Row& row : rows) {
        // Fresh inputs for each row, so a callback or id from the row before cannot leak into this
        // one. What the row does not have stays unset.
        ProposeFoodAddCardModel::Inputs inputs;
        inputs.isAdded = row.added;
        if (row.hasConfirm)
            inputs.onConfirm = confirm;
        inputs.showVisibility = row.showVisibility;
        if (row.hasFoodId)
            inputs.confirmedFoodId = "food-9";
        if (row.hasUpdate)
            inputs.onUpdateVisibility = update;
        EXPECT_EQ(ProposeFoodAddCardModel::actionsFor(inputs), row.actions) << row.what;
    }
}

TEST(ProposeFoodAddCardTest, TextsAndDuplicates) {
    ProposeFoodAddCardModel::Inputs inputs;
    inputs.payload = *ProposeFoodAddOutput::fromTool(json(oatMilkInput), json(oatMilkOutput));
    ProposeFoodAddCard card(std::make_unique<ProposeFoodAddCardModel>(inputs));
    auto d = card.display();
    EXPECT_FALSE(d.brand);
    EXPECT_FALSE(d.duplicatesEyebrow);
    // In the order protein, fat, carbs, kcal: 1.04 gives 1, 1.5 gives 2, 6.5 gives 7. The halves
    // go up, not to the even neighbour.
    EXPECT_EQ(d.macros, (MacroFigures{1, 2, 7, 46}));
    EXPECT_EQ(d.accessibleLabel,
              "Review Oat milk before adding to catalog. Per 100 grams: 1 grams protein, 2 grams "
              "fat, 7 grams carbs, 46 kilocalories.");
    EXPECT_EQ(d.actions, ProposeFoodAddCardModel::Actions::none);

    // A single candidate gets the singular eyebrow without a number, though the spoken label still
    // counts it.
    inputs.payload.dupCandidates = {{"d1", "Oat drink", QString()}};
    d = ProposeFoodAddCard::derive(ProposeFoodAddCardModel(inputs));
    EXPECT_EQ(d.duplicatesEyebrow, "POSSIBLE DUPLICATE");
    EXPECT_TRUE(d.accessibleLabel.endsWith(" 1 possible duplicates in catalog."));
    // Twelve equal candidates: the number is the length of the list, with repeats counted.
    inputs.payload.dupCandidates =
        QList<ProposeFoodAddOutput::DupCandidate>(12, {"d", "Oat drink", QStringLiteral("Farm")});
    d = ProposeFoodAddCard::derive(ProposeFoodAddCardModel(inputs));
    EXPECT_EQ(d.duplicatesEyebrow, "POSSIBLE DUPLICATES \u00B7 12");
    EXPECT_EQ(d.duplicates.first(), "Oat drink \u2014 Farm");

    // Disabled: grey, and a tap does nothing.
    inputs.isConfirmDisabled = true;
    int confirms = 0;
    // Counts through a reference, and has to be set before the model below is built from these
    // inputs.
    inputs.onConfirm = [&](bool) { ++confirms; };
    ProposeFoodAddCard disabled(std::make_unique<ProposeFoodAddCardModel>(inputs));
    EXPECT_EQ(disabled.display().addTint, PulseColor::PulseInkMute);
    // Recordings from earlier tests would otherwise show up in the check below.
    Haptics::clearRecorded();
    // Tries both ways in, the model directly and then the button, so the block does not rest on
    // the button being disabled alone.
    disabled.model()->confirm();
    disabled.addButton()->click();
    EXPECT_EQ(confirms, 0);
    EXPECT_TRUE(Haptics::recorded().isEmpty());
}

// The card's own state outlives new inputs: the visibility chosen before the
// add stays once the add lands, a change in flight stays busy across a
// redraw, and a failed change rolls back.
TEST(ProposeFoodAddCardTest, StateSurvivesRedrawsAndAFailureRollsBack) {
    // The callbacks and the running coroutine refer to these locals. They are declared before the
    // row, so the row is destroyed first.
    QStringList calls;
    bool open = false;
    bool updateResult = false;
    RecordingCardActions actions;
    AssistantPartRow::Fields fields;
    // The call id add-1 links this part to the card action record inserted later and appears in
    // the recorded calls.
    fields.part = toolPart("proposeFoodAdd", oatMilkOutput, oatMilkInput, "add-1");
    fields.cards.actions = &actions;
    actions.onConfirmFoodAdd = [&](const QString& callId, const ProposeFoodAddOutput& food,
                                   bool isPublic) {
        calls.append(QStringLiteral("confirm %1 %2 %3").arg(callId, food.name).arg(isPublic));
    };
    actions.onSetFoodVisibility = [&](const QString& callId, bool isPublic) {
        calls.append(QStringLiteral("set %1 %2").arg(callId).arg(isPublic));
    };
    // Not a coroutine itself: the card drops its callbacks on a redraw while
    // the change runs.
    actions.onUpdateFoodVisibility = [&](QString foodId, bool isPublic) {
        calls.append(QStringLiteral("update %1 %2").arg(foodId).arg(isPublic));
        return gatedResult(&open, &updateResult);
    };
    // Answers private on every redraw. The user's later choice of public must win over it,
    // otherwise a redraw would undo the choice.
    actions.visibility = [](const QString&) { return std::optional<bool>(false); };
    AssistantPartRow row(fields);
    auto* card = qobject_cast<ProposeFoodAddCard*>(row.card());
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->model()->isPublic());

    // Calls the control's change handler directly, as if the user had picked the public segment.
    // The choice is also passed on through onSetFoodVisibility.
    card->segmented()->fields().onChange(true);
    EXPECT_EQ(card->display().visibilityCaption, "Visible to everyone");
    Haptics::clearRecorded();
    card->addButton()->click();
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});

    // The add lands: the chat store's record is done with the new food.
    fields.cardActions.insert("add-1", {"confirmFoodAdd", CardActionRecord::Status::done,
                                        QDateTime::currentDateTimeUtc(), "food-new"});
    // The row must update the existing card. A new widget would lose the chosen visibility, and
    // the pointer held here would be stale.
    row.setFields(fields);
    ASSERT_EQ(row.card(), card);
    EXPECT_EQ(card->display().actions, ProposeFoodAddCardModel::Actions::addedWithChip);
    EXPECT_TRUE(card->model()->isPublic()); // neither the payload nor the override reset it

    // The chip shows the new value at once, before the update has answered. Until then the model
    // is busy and the chip disabled.
    card->chip()->click();
    EXPECT_FALSE(card->model()->isPublic());
    EXPECT_TRUE(card->model()->visibilityBusy());
    EXPECT_FALSE(card->chip()->fields().isEnabled);
    card->chip()->click(); // ignored while busy
    // Redraws in the middle of the change, with the override still answering private; the busy
    // state must come from the model, not from the fields.
    row.setFields(fields);
    EXPECT_FALSE(card->model()->isPublic());
    EXPECT_TRUE(card->model()->visibilityBusy());

    // Opens the gate while updateResult is still false, so the update reports failure and the
    // model returns to public, the value before the click.
    open = true;
    ASSERT_TRUE(waitUntil([&] { return !card->model()->visibilityBusy(); }));
    EXPECT_TRUE(card->model()->isPublic());
    // The order shows that the choice was reported before the confirm and that the confirm carried
    // it. The single update entry proves the second chip click was dropped. The flags print as 1
    // and 0.
    EXPECT_EQ(calls, (QStringList{"set add-1 1", "confirm add-1 Oat milk 1", "update food-new 0"}));

    // A guest sees the added button and no chip.
    actions.guest = true;
    // The guest flag is picked up with the next setFields, so an existing card switches over
    // without being rebuilt.
    row.setFields(fields);
    EXPECT_EQ(card->display().actions, ProposeFoodAddCardModel::Actions::addedButton);
    EXPECT_FALSE(card->addButton()->isEnabled());
}

TEST(CombinedSearchFoodsCardTest, HeaderLabelAndRows) {
    EXPECT_EQ(CombinedSearchFoodsCard::header(1), "SEARCH \u00B7 1 QUERY");
    EXPECT_EQ(CombinedSearchFoodsCard::header(3), "SEARCH \u00B7 3 QUERIES");
    EXPECT_EQ(CombinedSearchFoodsCard::header(0), "SEARCH \u00B7 0 QUERIES");

    SearchFoodsOutput three;
    three.query = "oats";
    three.count = 3;
    for (const char* name : {"Rolled oats", "Oat bran", "Oat milk"}) {
        SearchFoodsOutput::Result r;
        r.id = QString::fromLatin1(name);
        r.name = QString::fromLatin1(name);
        // The figures probe rounding on both sides of zero: 2.5 becomes 3, -2.5 becomes -3, and
        // 0.49 becomes 0.
        r.proteinG = 2.5;
        r.fatG = -2.5;
        r.carbsG = 0.49;
        r.kcalPer100g = 379;
        three.results.append(r);
    }
    // One row for each state. A missing query and an empty one are kept apart, because the label
    // treats them differently.
    const QList<SearchFoodsRowModel> rows = {
        {"c1", "eggs", SearchFoodsRowModel::Complete{three}},
        {"c2", std::nullopt, SearchFoodsRowModel::Pending{}},
        {"c3", "oats", SearchFoodsRowModel::InFlight{}},
        {"c4", "", SearchFoodsRowModel::Failed{"timeout"}},
    };
    // The row without a query is left out of the names but counted in the total, hence two names
    // and 1 of 3. The empty query in the fourth row is kept and leaves the gap between the commas.
    EXPECT_EQ(CombinedSearchFoodsCard::accessibleLabel(rows.mid(0, 3)),
              "Search across eggs, oats, 1 of 3 ready.");
    EXPECT_EQ(CombinedSearchFoodsCard::accessibleLabel(rows),
              "Search across eggs, oats, , 1 of 4 ready.");

    using Mark = CombinedSearchFoodsCard::Mark;
    const auto complete = CombinedSearchFoodsCard::deriveRow(rows[0], false);
    EXPECT_EQ(complete.mark, Mark::complete);
    // A completed row previews its first result, name and pills alike; the chevron opens the rest.
    EXPECT_EQ(complete.statusLine, "Rolled oats");
    EXPECT_EQ(complete.pills, (MacroFigures{3, -3, 0, 379}));
    EXPECT_TRUE(complete.hasChevron);
    EXPECT_EQ(complete.chevronLabel, "Show all results for eggs");
    const auto pending = CombinedSearchFoodsCard::deriveRow(rows[1], false);
    EXPECT_EQ(pending.mark, Mark::pending);
    EXPECT_EQ(pending.firstLine, "searching\u2026");
    // With no query to show, the placeholder already stands in the first line, so a status line
    // would repeat it.
    EXPECT_FALSE(pending.statusLine);
    EXPECT_EQ(CombinedSearchFoodsCard::deriveRow(rows[2], false).statusLine, "searching\u2026");
    const auto failed = CombinedSearchFoodsCard::deriveRow(rows[3], false);
    EXPECT_EQ(failed.mark, Mark::failed);
    // The user sees a general text, not the error "timeout" from the row.
    EXPECT_EQ(failed.statusLine, "couldn't search");
    EXPECT_EQ(failed.firstLine, "searching\u2026");

    SearchFoodsOutput none;
    none.query = "zz";
    // A completed search without results offers no pills and nothing to expand.
    const auto empty = CombinedSearchFoodsCard::deriveRow(
        {"c5", "zz", SearchFoodsRowModel::Complete{none}}, false);
    EXPECT_EQ(empty.statusLine, "no matches");
    EXPECT_FALSE(empty.pills);
    EXPECT_FALSE(empty.hasChevron);

    // An open row stays open while the turn brings more rows.
    CombinedSearchFoodsCard card(rows.mid(0, 1));
    Haptics::clearRecorded();
    card.toggle("c1");
    EXPECT_TRUE(card.isExpanded("c1"));
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});
    // The view is kept to check that setRows reuses it by call id. Rebuilding it would drop the
    // expanded state along with the widget.
    QWidget* view = card.rowView("c1");
    card.setRows(rows);
    EXPECT_EQ(card.rowView("c1"), view);
    EXPECT_TRUE(card.isExpanded("c1"));
    EXPECT_FALSE(card.isExpanded("c3"));
}

// The fade is checked from its start to its clean-up, then the same part is built again with
// motion reduced.
TEST(AssistantPartRowEntryTest, ACardFadesAndGrowsInUnlessMotionIsReduced) {
    AssistantPartRow::Fields fields;
    fields.part = toolPart("deactivateFood", R"({"ok":true,"id":"food-1"})");
    {
        // The inner scope destroys the animated row before the motion setting changes.
        AssistantPartRow row(fields);
        ASSERT_EQ(row.shown(), AssistantPartRow::Shown::card);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row.graphicsEffect());
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(row.entryAnimation(), nullptr);
        // The row starts below full opacity. When the entry is over the effect is taken off again,
        // which is the sign waited for here.
        EXPECT_LT(effect->opacity(), 1.0);
        ASSERT_TRUE(waitUntil([&] { return row.graphicsEffect() == nullptr; }, 3000));
    }
    // Has to be set before the row is built, as the check right after construction expects no
    // effect at all. It is switched back at the end because other tests share it.
    Appearance::current().setReduceMotion(true);
    AssistantPartRow still(fields);
    EXPECT_EQ(still.graphicsEffect(), nullptr);
    Appearance::current().setReduceMotion(false);
}
