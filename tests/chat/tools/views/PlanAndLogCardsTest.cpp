/*
 * Checks the proposed plan card and the log result card on payloads built in code. Many checks
 * call derive(), sections(), groups() or sentence(), which turn a payload into texts, colours and
 * flags without a widget; others build the widgets, tap them and count the signals. meal(),
 * samplePlan(), entry() and sampleLog() supply the shared data, and the expected figures depend on
 * their numbers, so a change there reaches several tests. Towards the end the cards are reached
 * through AssistantPartRow, which picks a card by tool name, and are then drawn as snapshots.
 */
#include "chat/tools/views/AssistantPartRow.h"
#include "chat/tools/views/DaySummaryToolCard.h"
#include "chat/tools/views/LogResultCard.h"
#include "chat/tools/views/LogResultEntryRow.h"
#include "chat/tools/views/MealPlanCard.h"
#include "chat/tools/views/PlanMealHeader.h"
#include "chat/tools/views/PlanMealItemRow.h"
#include "chat/tools/views/RecordingCardActions.h"
#include "chat/tools/views/ToolCardText.h"
#include "net/JsonReader.h"
#include "platform/Haptics.h"
#include "support/Snapshot.h"
#include "ui/Appearance.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The proposed plan card with its meal rows, and the log result card.

namespace {

using Plan = ProposeMealPlanOutput;

// The quantity equals the grams and the unit is g, so by default a row has no separate quantity
// text; tests that want one set quantity and unit afterwards. Without macros the row has no pills.
// The food id is the lower-cased name, so two meals alike in type, name and grams get the same
// id().
Plan::Meal meal(std::optional<QString> type, const QString& food, double grams,
                std::optional<Plan::Macros> macros = std::nullopt) {
    Plan::Meal m;
    m.mealType = std::move(type);
    m.foodId = food.toLower();
    m.foodName = food;
    m.quantity = grams;
    m.unit = QStringLiteral("g");
    m.amountG = grams;
    m.macros = macros;
    return m;
}

Plan samplePlan() {
    Plan plan;
    // The totals are figures of their own, not the sum of the meals, which give only 300 + 194 +
    // 297 = 791 kcal. A half such as 1849.5 shows where rounding happens.
    plan.totals = {1849.5, 112.6, 180.2, 60.4};
    plan.targets = Plan::Macros{2000, 140, 200, 70};
    plan.mealTotals =
        QMap<QString, Plan::Macros>{{"breakfast", {600, 40, 70, 20}}, {"Lunch", {700, 50, 60, 25}}};
    plan.meals = {meal("breakfast", "Oats", 80, Plan::Macros{300, 10, 54, 5}),
                  meal("breakfast", "Greek yogurt", 200, Plan::Macros{194, 18, 7, 10}),
                  meal("breakfast", "Banana", 120),
                  meal("lunch", "Chicken breast with a long name that does not fit one line", 180,
                       Plan::Macros{297, 56, 0, 6}),
                  meal("lunch", "Rice", 250.5)};
    plan.meals[0].pinned = true;
    return plan;
}

MealPlanCard::Fields planCard(const Plan& plan) {
    MealPlanCard::Fields fields;
    fields.payload = plan;
    return fields;
}

AddMealEntriesOutput::Entry entry(const QString& id, const QString& name,
                                  std::optional<QString> type, std::optional<double> grams,
                                  AddMealEntriesOutput::Macros macros, bool verified = true) {
    return {id, std::nullopt, name, std::move(type), grams, verified, macros};
}

AddMealEntriesOutput sampleLog() {
    AddMealEntriesOutput log;
    // The count is its own field and need not match the entries. Two entries share a breakfast
    // that differs in case, and the third has no grams, zero macros and is not verified.
    log.createdCount = 3;
    log.entries = {entry("e1", "Oatmeal", "breakfast", 80, {300, 10.4, 54, 5}),
                   entry("e2", "Oatmeal", "Breakfast", 40, {150, 10.4, 27, 2.5}),
                   entry("e3", "Rice", "lunch", std::nullopt, {0, 0, 0, 0}, false)};
    log.totalsAfter = AddMealEntriesOutput::Macros{1480, 82.4, 190.2, 40.6};
    log.targets = AddMealEntriesOutput::Macros{2000, 140, 180, 60};
    return log;
}

} // namespace

TEST(PlanAndLogCardsTest, PlanGroupsTitlesTotalsAndSentence) {
    Plan plan = samplePlan();
    MealPlanCard::Fields fields = planCard(plan);
    MealPlanCard::Display d = MealPlanCard::derive(fields);
    EXPECT_EQ(d.eyebrow, QStringLiteral("PLAN PROPOSED"));
    ASSERT_EQ(d.sections.size(), 2);
    EXPECT_TRUE(d.sections[0].totals);  // "breakfast" matches
    EXPECT_FALSE(d.sections[1].totals); // "Lunch" is not the key "lunch"
    // The difference is rounded once: 2000 - 1849.5 = 150.5 gives 151.
    EXPECT_EQ(d.accessibleLabel,
              QStringLiteral("Meal plan proposed. 5 items across 2 meals. Total: 113 grams "
                             "protein, 1850 kilocalories. 151 kilocalories left."));
    ASSERT_TRUE(d.remaining);
    EXPECT_EQ(d.remaining->remainingP, 27); // 140 - 112.6 = 27.4
    EXPECT_EQ(d.remaining->remainingF, 10); // 70 - 60.4 = 9.6

    // 2100.6 less 2000 is 100.6, read as 101 over. The words follow the rounded figure: 2000.4 is
    // over by 0.4, which rounds to 0 and reads as left.
    plan.totals.kcal = 2100.6;
    EXPECT_TRUE(
        MealPlanCard::sentence(plan).endsWith(QStringLiteral("101 kilocalories over target.")));
    plan.totals.kcal = 2000.4;
    EXPECT_TRUE(MealPlanCard::sentence(plan).endsWith(QStringLiteral("0 kilocalories left.")));
    // Without targets the sentence stops after the total, 2000.4 read as 2000, and there is no
    // remaining line.
    plan.targets.reset();
    EXPECT_TRUE(MealPlanCard::sentence(plan).endsWith(QStringLiteral("2000 kilocalories.")));
    EXPECT_FALSE(MealPlanCard::derive(planCard(plan)).remaining);

    // Titles: the known meals, hyphenated words, the empty key.
    plan.meals = {meal("pre-workout", "Banana", 100), meal("", "Water", 250),
                  meal(QStringLiteral("BRUNCH"), "Eggs", 100), meal(std::nullopt, "Tea", 200)};
    // An empty type is a section of its own with an empty title, while a missing type becomes
    // Other. Casing is normalised: BRUNCH gives Brunch.
    QStringList titles;
    for (const auto& section : MealPlanCard::sections(plan))
        titles.append(section.title);
    EXPECT_EQ(titles, (QStringList{"Pre-Workout", "", "Brunch", "Other"}));
    EXPECT_TRUE(MealPlanCard::sentence(plan).contains(QStringLiteral("4 items across 4 meals.")));
    plan.meals = {meal("snack", "Apple", 150)};
    EXPECT_TRUE(MealPlanCard::sentence(plan).contains(QStringLiteral("1 items across 1 meal.")));
    plan.meals.clear();
    EXPECT_TRUE(MealPlanCard::sentence(plan).contains(QStringLiteral("0 items across 0 meals.")));
}

TEST(PlanAndLogCardsTest, FiguresThatCannotRoundStillDraw) {
    Plan plan = samplePlan();
    // None of these fits an int, and converting such a double to one is undefined in C++, so the
    // formatting has to catch them first. The test asks only that the card draws, and leaves the
    // figures shown open.
    plan.totals = {std::nan(""), 1e300, -1e300, std::numeric_limits<double>::infinity()};
    plan.meals[0].amountG = 1e300;
    // The unit cup set below is what brings the NaN quantity into the row; with g there would be
    // no quantity text.
    plan.meals[0].quantity = std::nan("");
    plan.meals[0].unit = QStringLiteral("cup");
    MealPlanCard card(planCard(plan));
    card.resize(380, card.heightForWidth(380));
    EXPECT_FALSE(card.grab().isNull());
    EXPECT_TRUE(card.display().accessibleLabel.contains(QStringLiteral("Total: ")));

    // The remaining line held to the lowest int reads its magnitude whole.
    EXPECT_EQ(
        MacroRemainingLine::derive({std::numeric_limits<int>::min(), 0, 0}).groups[0].amountText,
        QStringLiteral("2147483648g"));

    AddMealEntriesOutput log = sampleLog();
    log.totalsAfter = AddMealEntriesOutput::Macros{std::nan(""), 1e300, 1e300, -1e300};
    log.entries[0].amountG = 1e300;
    LogResultCard logCard({log, {}});
    EXPECT_FALSE(logCard.grab().isNull());
}

TEST(PlanAndLogCardsTest, PlanItemRowTextsAndTap) {
    const auto gramsOf = [](double grams) {
        return PlanMealItemRow::derive({meal("lunch", "Rice", grams)}).gramsText;
    };
    EXPECT_EQ(gramsOf(150.5), QStringLiteral("151g"));
    EXPECT_EQ(gramsOf(0.4), QStringLiteral("0g"));
    EXPECT_EQ(gramsOf(-0.5), QStringLiteral("-1g"));

    struct Case {
        double quantity;
        const char* unit;
        std::optional<QString> text;
    };
    // The text is left out when the trimmed unit is g or empty, and the grams cell then stands
    // alone. The match is case-sensitive, so G is shown. Numbers keep up to six significant digits
    // without trailing zeros: 2, 0.5, 0.333333.
    const Case cases[] = {
        {150, "g", std::nullopt},
        {150, " g\n", std::nullopt},
        {150, "", std::nullopt},
        {150, "G", QStringLiteral("(150 G)")},
        {2, " slices ", QStringLiteral("(2 slices)")},
        {0.5, "cup", QStringLiteral("(0.5 cup)")},
        {1.0 / 3, "cup", QStringLiteral("(0.333333 cup)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanMealItemRow::quantityText(c.quantity, QString::fromUtf8(c.unit)), c.text)
            << c.unit;

    Plan::Meal m = meal("lunch", "Rice", 100);
    EXPECT_EQ(PlanMealItemRow::derive({m}).gramsColor, ThemedColor(PulseColor::PulseInkMute));
    m.pinned = false;
    EXPECT_EQ(PlanMealItemRow::derive({m}).gramsColor, ThemedColor(PulseColor::PulseInkMute));
    m.pinned = true;
    EXPECT_EQ(PlanMealItemRow::derive({m}).gramsColor, ThemedColor(PulseColor::PulseBlue));
    EXPECT_FALSE(PlanMealItemRow::derive({m}).pills);

    PlanMealItemRow row({meal("lunch", "A long name", 100, Plan::Macros{1, 2, 3, 4})});
    row.resize(360, 40);
    row.show();
    // Only the name area folds and unfolds the row; the tap on the grams cell in between must
    // leave it open.
    QTest::mouseClick(row.nameArea(), Qt::LeftButton);
    EXPECT_TRUE(row.expanded());
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(5, 5)); // the grams cell
    EXPECT_TRUE(row.expanded());
    QTest::mouseClick(row.nameArea(), Qt::LeftButton);
    EXPECT_FALSE(row.expanded());
}

// The name and the quantity share the row's width, the name first: each
// stays one line, shown whole or cut at its end with an ellipsis, never
// clipped; the quantity follows the name.
TEST(PlanAndLogCardsTest, PlanItemRowGivesTheNameItsRoomFirst) {
    Plan::Meal banana = meal("snack", "Banana", 120, Plan::Macros{110, 1, 0, 27});
    banana.quantity = 1;
    banana.unit = QStringLiteral("medium banana");
    PlanMealItemRow row({banana});
    // The name area's texts are told apart by content. isHidden() on a child reports an explicit
    // hide, whereas isVisible() would be false for all of them until the row is shown.
    const QList<ToolCardText*> texts = row.nameArea()->findChildren<ToolCardText*>();
    ToolCardText* name = nullptr;
    ToolCardText* quantity = nullptr;
    for (ToolCardText* text : texts) {
        if (text->text() == QStringLiteral("(1 medium banana)"))
            quantity = text;
        else if (!text->isHidden())
            name = text;
    }
    ASSERT_NE(name, nullptr);
    ASSERT_NE(quantity, nullptr);
    // One line comes back as it is. Several are joined with a bar, so a wrapped text cannot equal
    // the whole one; no lines at all give an empty string, the case where the quantity has no
    // room.
    const auto shown = [](const ToolCardText* text) {
        const QStringList lines = text->shownLines(text->width());
        return lines.size() == 1 ? lines.first() : lines.join(u'|');
    };
    struct Case {
        int area; // the name area's width
        bool nameWhole, quantityWhole;
    };
    // The areas are built from measured widths, so the cases do not depend on one font. The 4 is
    // the gap between name and quantity; in the last case 8 spare pixels leave 4 for the quantity,
    // too few to show it whole.
    const int nameWidth = name->sizeHint().width();
    const int quantityWidth = quantity->sizeHint().width();
    const Case cases[] = {
        {nameWidth + 4 + quantityWidth + 20, true, true},
        {nameWidth + 4 + quantityWidth / 2, true, false},
        {nameWidth / 2, false, false},
        {nameWidth + 8, true, false},
    };
    row.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        // The row spends 38, 8 and 8 pixels and the pills' width outside the name area, so adding
        // these to the area wanted gives the row's width. processEvents() lets the layout settle
        // before the widths are read.
        row.resize(38 + 8 + c.area + 8 + row.findChild<MacroPills*>()->sizeHint().width(), 40);
        QCoreApplication::processEvents();
        ASSERT_NEAR(row.nameArea()->width(), c.area, 2);
        const QString n = shown(name);
        const QString q = shown(quantity);
        EXPECT_EQ(n == QStringLiteral("Banana"), c.nameWhole) << n.toStdString();
        EXPECT_EQ(q == QStringLiteral("(1 medium banana)"), c.quantityWhole) << q.toStdString();
        // (Where the name leaves no room, the quantity gives way.)
        EXPECT_TRUE(n == QStringLiteral("Banana") || n.endsWith(QChar(0x2026))) << n.toStdString();
        EXPECT_TRUE(q == QStringLiteral("(1 medium banana)") || q.endsWith(QChar(0x2026)) ||
                    (q.isEmpty() && c.area < nameWidth + 20))
            << q.toStdString();
        // The quantity comes right after the name, both within the area.
        EXPECT_EQ(quantity->x(), name->x() + name->width() + 4);
        // An empty quantity still sits 4 pixels after the name and may so start past the area's
        // edge; having no width, it draws nothing there.
        if (quantity->width() > 0) {
            EXPECT_LE(quantity->geometry().right(), row.nameArea()->width());
        }
    }
}

TEST(PlanAndLogCardsTest, PlanActionAreaByCallbacksAndFlagsAtTwoWidths) {
    // The first seven flags are the input: the callbacks present, then the state. The rest is
    // expected: the area and its buttons, then which of Save and Mark eaten react to a tap.
    struct Case {
        const char* what;
        bool commit, eat, discard;
        bool saved, eaten, discarded, disabled;
        bool area, save, markEaten, discardShown;
        bool saveEnabled, markEatenEnabled;
    };
    // The area shows only while it would hold a button. With just a discard callback on a saved
    // plan, Discard is hidden because the plan is saved and nothing else is left, so the area goes
    // too. Disabling keeps the buttons in view but dead, and a discarded plan has no area whatever
    // the callbacks.
    const Case cases[] = {
        {"proposed, all callbacks", 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1},
        {"commit disabled", 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0},
        {"only save-and-eat", 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1},
        {"no callbacks", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"only discard, saved", 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        // Saved and not eaten: the button stays enabled to mark the saved
        // entries eaten.
        {"saved", 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1},
        {"saved while disabled", 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0},
        {"eaten (the button shows eaten)", 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0},
        {"discarded wins", 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counters run over both widths, so a working button ends at 2, one tap on each card.
        int commits = 0, eats = 0, discards = 0;
        MealPlanCard::Fields f = planCard(samplePlan());
        f.canCommit = c.commit;
        f.canCommitAndEat = c.eat;
        f.canDiscard = c.discard;
        f.isSaved = c.saved;
        f.isEaten = c.eaten;
        f.isDiscarded = c.discarded;
        f.isCommitDisabled = c.disabled;
        const MealPlanCard::Display d = MealPlanCard::derive(f);
        EXPECT_EQ(d.showsActionArea, c.area);
        EXPECT_EQ(d.showsDiscard, c.discardShown);
        EXPECT_EQ(d.opacity, c.discarded ? 0.55 : 1.0);
        if (c.saved) {
            EXPECT_EQ(d.saveColor, ThemedColor(PulseColor::PulseGood));
        }

        for (const int width : {520, 220}) {
            SCOPED_TRACE(width);
            MealPlanCard card(f);
            // The slots only count and give the card no new fields, so tapping Save or Discard
            // leaves the later buttons as the case set them up.
            QObject::connect(&card, &MealPlanCard::commitRequested, [&] { ++commits; });
            QObject::connect(&card, &MealPlanCard::commitAndEatRequested, [&] { ++eats; });
            QObject::connect(&card, &MealPlanCard::discardRequested, [&] { ++discards; });
            card.resize(width, card.heightForWidth(width));
            card.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(card.saveButton()->isVisibleTo(&card), c.area && c.save);
            EXPECT_EQ(card.markEatenButton()->isVisibleTo(&card), c.area && c.markEaten);
            EXPECT_EQ(card.discardButton()->isVisibleTo(&card), c.area && c.discardShown);
            if (c.area && c.save && c.markEaten) {
                EXPECT_EQ(card.actionsSideBySide(), width == 520);
            }
            Haptics::clearRecorded();
            // click() on a disabled button emits nothing, so buttons that are visible but disabled
            // are tapped as well, to prove that they do not count.
            if (card.saveButton()->isVisibleTo(&card))
                card.saveButton()->click();
            if (card.discardButton()->isVisibleTo(&card))
                card.discardButton()->click();
            if (card.markEatenButton()->isVisibleTo(&card)) {
                card.markEatenButton()->click();
                // Never left sending: a disabled tap does nothing, and an
                // action that started nothing in flight settles at once.
                EXPECT_NE(card.markEatenButton()->phase(), MarkEatenButton::Phase::sending);
            }
        }
        EXPECT_EQ(commits, c.saveEnabled ? 2 : 0);
        EXPECT_EQ(eats, c.markEatenEnabled ? 2 : 0);
        EXPECT_EQ(discards, c.area && c.discardShown ? 2 : 0);
    }
}

TEST(PlanAndLogCardsTest, UnfoldedRowsSurviveRedraws) {
    MealPlanCard card(planCard(samplePlan()));
    ASSERT_EQ(card.rows().size(), 5);
    card.rows()[3]->toggleExpanded();
    MealPlanCard::Fields next = card.fields();
    next.isSaved = true;
    // Whether a row is unfolded lives in the card's rows and not in its fields, so setFields() has
    // to carry it over.
    card.setFields(next);
    EXPECT_TRUE(card.rows()[3]->expanded());
    // A new plan that keeps the item (and adds one) keeps its row unfolded.
    next.payload.meals.append(meal("dinner", "Salmon", 160));
    // The dinner item is appended after the others, so the old indices still name the same items:
    // 3 stays open and 4, the rice, stays shut.
    card.setFields(next);
    QCoreApplication::processEvents();
    ASSERT_EQ(card.rows().size(), 6);
    EXPECT_TRUE(card.rows()[3]->expanded());
    EXPECT_FALSE(card.rows()[4]->expanded());
    // Discarding strikes the rows.
    next.isDiscarded = true;
    card.setFields(next);
    EXPECT_TRUE(card.rows()[0]->display().struck);
    EXPECT_EQ(card.display().accessibleLabel, QStringLiteral("Plan discarded"));
}

TEST(PlanAndLogCardsTest, RepeatedItemsKeepRowsOfTheirOwn) {
    // Two items alike in meal, food and grams share an id; each keeps its row.
    Plan plan = samplePlan();
    plan.meals = {meal("snack", "Apple", 150), meal("snack", "Apple", 150)};
    ASSERT_EQ(plan.meals[0].id(), plan.meals[1].id());
    MealPlanCard card(planCard(plan));
    ASSERT_EQ(card.rows().size(), 2);
    // Only the second twin is opened. If the state were looked up by id alone, a redraw would open
    // both or move the state to the first.
    card.rows()[1]->toggleExpanded();
    card.setFields(card.fields());
    EXPECT_FALSE(card.rows()[0]->expanded());
    EXPECT_TRUE(card.rows()[1]->expanded());
}

TEST(PlanAndLogCardsTest, LogCardGroupsSubtotalsAndSentence) {
    AddMealEntriesOutput log = sampleLog();
    LogResultCard::Display d = LogResultCard::derive({log, {}});
    EXPECT_EQ(d.eyebrow, QStringLiteral("LOGGED \u00B7 3 ITEMS"));
    ASSERT_EQ(d.groups.size(), 2);
    // Sums first, rounded once: 10.4 + 10.4 gives 21.
    EXPECT_EQ(d.groups[0].subtotal.p, 21);
    EXPECT_EQ(d.groups[0].titleKey, QStringLiteral("Breakfast"));
    // Worked out from the sample: protein 140 - 82.4 = 57.6, read as 58 left; fat 60 - 40.6 =
    // 19.4, read as 19 left; carbs 180 - 190.2 = -10.2, read as 10 over. The sentence gives the
    // size and a word for the side, while remainingC keeps the sign.
    EXPECT_EQ(d.accessibleLabel,
              QStringLiteral("Logged 3 items. Across 2 meals. Oatmeal and others. Total today: 82 "
                             "grams protein, 41 grams fat, 190 grams carbs, 1480 kilocalories. "
                             "Remaining: 58 grams protein left, 19 grams fat left, 10 grams "
                             "carbs over."));
    ASSERT_TRUE(d.remaining);
    EXPECT_EQ(d.remaining->remainingC, -10);

    log.createdCount = 1;
    EXPECT_EQ(LogResultCard::derive({log, {}}).eyebrow, QStringLiteral("LOGGED \u00B7 1 ITEM"));
    log.createdCount = 0;
    d = LogResultCard::derive({log, {}});
    EXPECT_EQ(d.eyebrow, QStringLiteral("LOGGED \u00B7 0 ITEMS"));
    EXPECT_TRUE(d.accessibleLabel.startsWith(QStringLiteral("Logged 0 items.")));

    // A remaining line needs both the day's totals and the targets, so each is taken away in turn
    // while the other is present.
    log.targets.reset();
    d = LogResultCard::derive({log, {}});
    EXPECT_FALSE(d.remaining);
    EXPECT_FALSE(d.accessibleLabel.contains(QStringLiteral("Remaining")));
    log.totalsAfter.reset();
    log.targets = AddMealEntriesOutput::Macros{1, 2, 3, 4};
    d = LogResultCard::derive({log, {}});
    EXPECT_FALSE(d.totals);
    EXPECT_FALSE(d.remaining);
    EXPECT_FALSE(d.accessibleLabel.contains(QStringLiteral("Total today")));

    // "Other" and a missing type share the last group; brunch comes before it.
    log.entries = {entry("a", "Apple", std::nullopt, 100, {}),
                   entry("b", "Toast", "brunch", 50, {}), entry("c", "Tea", "Other", 200, {}),
                   entry("d", "Soup", "dinner", 300, {})};
    QStringList keys;
    for (const auto& group : LogResultCard::groups(log))
        keys.append(group.key);
    EXPECT_EQ(keys, (QStringList{"dinner", "brunch", "other"}));
}

TEST(PlanAndLogCardsTest, LogEntryRowsOpenTheAmountEditor) {
    const auto rice = entry("e9", "Rice", "Dinner", 150.5, {200, 4, 44, 0.5});
    LogResultEntryRow::Display d = LogResultEntryRow::derive({rice, {}});
    EXPECT_EQ(d.accessibleLabel, QStringLiteral("Edit Rice, 151 grams"));
    EXPECT_EQ(d.accessibleHint, QStringLiteral("Opens the amount editor"));
    EXPECT_TRUE(d.pills);
    // The editor takes whole grams: 150.5 becomes 151. An entry without grams gives 0 there, while
    // its label says in words that the amount is still to be set.
    EXPECT_EQ(LogResultEntryRow::context(rice),
              (AmountEditContext{"e9", "Rice", 151, QStringLiteral("Dinner"), true}));
    const auto open = entry("e3", "Rice", std::nullopt, std::nullopt, {}, false);
    d = LogResultEntryRow::derive({open, {}});
    EXPECT_EQ(d.accessibleLabel, QStringLiteral("Edit Rice, amount set by AI when we plan"));
    EXPECT_FALSE(d.pills);
    EXPECT_EQ(LogResultEntryRow::context(open).amountG, 0);

    QList<AmountEditContext> taps;
    LogResultCard card({sampleLog(), true});
    QObject::connect(&card, &LogResultCard::entryTapped,
                     [&](const AmountEditContext& c) { taps.append(c); });
    ASSERT_EQ(card.rows().size(), 3);
    card.rows()[2]->click();
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps[0].entryId, QStringLiteral("e3"));
    EXPECT_EQ(card.eyebrow()->accessibleName(), card.display().accessibleLabel);

    // Not tappable: the rows are still buttons; a tap does nothing.
    LogResultCard quiet({sampleLog(), false});
    QObject::connect(&quiet, &LogResultCard::entryTapped,
                     [&](const AmountEditContext& c) { taps.append(c); });
    // taps is shared by both cards, so its size staying at 1 shows that the quiet card sent
    // nothing.
    quiet.rows()[0]->click();
    EXPECT_EQ(quiet.rows()[0]->accessibleDescription(), QStringLiteral("Opens the amount editor"));
    EXPECT_EQ(taps.size(), 1);
}

TEST(PlanAndLogCardsTest, TheDispatchHostsTheLogAndDaySummaryCardsWithTheEntryTap) {
    const auto toolPart = [](const QString& name, const QByteArray& output) {
        UIMessage::ToolPart p{QStringLiteral("call-1"), name, UIMessage::ToolState::complete(),
                              std::nullopt, JSONValue::fromJson(JsonReader::parse(output))};
        return UIMessage::Part{p};
    };
    QList<AmountEditContext> taps;
    // The rows below hold a pointer to actions, which is declared before them and so destroyed
    // after them.
    RecordingCardActions actions;
    actions.onOpenEntry = [&](const AmountEditContext& c) { taps.append(c); };
    AssistantPartRow::Fields fields;
    fields.cards.actions = &actions;
    fields.part = toolPart(
        "addMealEntries",
        R"({"createdCount":1,"entries":[{"id":"e1","foodName":"Oats","mealType":"Breakfast","amountG":60.5,"verified":true,"macros":{"kcal":228,"proteinG":8,"carbsG":40,"fatG":4}}]})");
    AssistantPartRow log(fields);
    auto* card = qobject_cast<LogResultCard*>(log.card());
    ASSERT_NE(card, nullptr);
    card->rows()[0]->click();
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps[0], (AmountEditContext{"e1", "Oats", 61, QStringLiteral("Breakfast"), true}));

    fields.part = toolPart(
        "getMealPlan",
        R"({"entries":[{"id":"e2","mealType":"lunch","amountG":150,"verified":false,"food":{"name":"Rice","kcalPer100g":130,"proteinG":2.7,"carbsG":28,"fatG":0.3}}],"totals":{"kcal":195,"proteinG":4,"carbsG":42,"fatG":0.5},"mealBreakdown":[]})");
    AssistantPartRow summary(fields);
    auto* day = qobject_cast<DaySummaryToolCard*>(summary.card());
    ASSERT_NE(day, nullptr);
    // The tool card wraps a DaySummaryCard; both pointers are compared, as an outer card that
    // stayed could still have rebuilt its inner one.
    DaySummaryCard* inner = day->card();
    summary.setFields(fields); // the same answer keeps the card as it is
    EXPECT_EQ(summary.card(), day);
    EXPECT_EQ(day->card(), inner);
    // A null output holds no summary, so the row falls back to a pill with a message. day and
    // inner are not touched from here on, as the row no longer shows that card.
    fields.part = toolPart("getMealPlan", "null");
    summary.setFields(fields);
    EXPECT_EQ(summary.pillText(), QStringLiteral("Couldn't render day summary."));
}

TEST(PlanAndLogCardsTest, Snapshots) {
    // Without this an animation could be caught part-way and make the image differ from run to
    // run.
    Appearance::current().setReduceMotion(true);
    const auto stack = [](const QList<QWidget*>& cards) {
        // The layout makes the cards children of host, so deleting host deletes them too; host
        // itself has no parent and passes to the caller.
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        layout->setSpacing(16);
        for (QWidget* card : cards)
            layout->addWidget(card);
        return host;
    };
    const auto planFields = [](bool saved, bool eaten, bool discarded) {
        MealPlanCard::Fields f = planCard(samplePlan());
        f.canCommit = true;
        f.canCommitAndEat = true;
        f.canDiscard = true;
        f.isSaved = saved;
        f.isEaten = eaten;
        f.isDiscarded = discarded;
        return f;
    };
    for (const int width : {wideCardWidth, narrowCardWidth}) {
        renderBoth(QStringLiteral("meal-plan-card-%1").arg(width), width, [&] {
            // The four cards are the proposed plan with one row open, then saved, eaten and
            // discarded.
            auto* unfolded = new MealPlanCard(planFields(false, false, false));
            unfolded->rows()[3]->toggleExpanded();
            return stack({unfolded, new MealPlanCard(planFields(true, false, false)),
                          new MealPlanCard(planFields(true, true, false)),
                          new MealPlanCard(planFields(false, false, true))});
        });
    }
    renderBoth(QStringLiteral("log-result-card"), [&] {
        AddMealEntriesOutput bare = sampleLog();
        // Dropping the totals drops the remaining line too, though the targets are still there.
        bare.totalsAfter.reset();
        return stack({new LogResultCard({sampleLog(), true}), new LogResultCard({bare, {}})});
    });
}
