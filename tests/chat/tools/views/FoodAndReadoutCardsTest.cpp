/*
 * Tests the texts and the behaviour of four chat cards. Static functions turn plain field values
 * into texts, rows and flags that are compared directly, while live widgets are clicked and given
 * new fields to see which state survives. The visibility chip's state lives in a model handed to
 * its card, and the update behind it is a coroutine that stays suspended until the test supplies
 * an answer and lets the event loop turn. The haptics recorder is shared, so it is cleared before
 * each check that reads it. The last test renders typical states of every card.
 */
#include "chat/tools/views/ConfirmFoodAddCard.h"
#include "chat/tools/views/GetFoodDetailsCard.h"
#include "chat/tools/views/GetMacroTargetsCard.h"
#include "chat/tools/views/LookupUsdaFoodCard.h"
#include "chat/tools/views/PerFoodMicronutrientList.h"
#include "chat/tools/views/ToolCardText.h"
#include "platform/Haptics.h"
#include "support/Snapshot.h"
#include "ui/Appearance.h"
#include "ui/TemplateImage.h"
#include "ui/VisibilityChip.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

// The USDA lookup, food details, macro targets and added-food cards.

namespace {

using Candidate = LookupUsdaFoodOutput::Candidate;

// Leaving out the options stands for an answer that carries no recovery list at all.
LookupUsdaFoodCard::Fields usda(const QString& query, QList<Candidate> candidates,
                                std::optional<QStringList> options = std::nullopt) {
    LookupUsdaFoodCard::Fields fields;
    // Braced values are evaluated from left to right, so the size is read before the list is moved
    // from.
    fields.payload = {query, qint64(candidates.size()), std::move(candidates), std::move(options)};
    return fields;
}

// Everything but id and name keeps its default, so a test sets just the fields it is about.
// Untouched, a food reads as source "Custom" and visibility "Private".
GetFoodDetailsOutput::Food food(const QString& id, const QString& name) {
    GetFoodDetailsOutput::Food f;
    f.id = id;
    f.name = name;
    return f;
}

ConfirmFoodAddOutput addedFood() {
    ConfirmFoodAddOutput f;
    f.foodId = QStringLiteral("food-9");
    f.name = QStringLiteral("Greek yogurt");
    f.brand = QStringLiteral("Hillside");
    f.proteinG = 10.2;
    f.carbsG = 3.6;
    f.fatG = 4.5;
    f.calories = 97;
    f.servingSizeG = 170;
    f.servingLabel = QStringLiteral("1 pot");
    f.barcode = QStringLiteral("4006381333931");
    return f;
}

// A visibility update the test answers by hand.
struct PendingUpdate {
    // Holds the requested values in call order, which shows both how often the updater ran and
    // what it was asked for.
    QList<bool> asked;
    // Empty while an update is waiting. True reports success and false a failure, whichever
    // visibility was requested.
    std::optional<bool> answer;
    // The coroutine reaches this object through the closure's captured pointer after each
    // suspension, so both this object and the function holding the closure must stay alive until
    // it finishes.
    ConfirmFoodAddCardModel::Updater updater() {
        return [this](bool isPublic) -> QCoro::Task<bool> {
            // Runs before the first suspension, and a QCoro task starts at once, so tests can read
            // the request right after the click.
            asked.append(isPublic);
            while (!answer)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            // The answer is copied and then cleared, so it serves one update only and the next one
            // waits again. An emptied answer also tells a test that the coroutine got past its
            // wait.
            const bool result = *answer;
            answer.reset();
            co_return result;
        };
    }
};

// Turns the event loop up to 500 times for 2 ms each, about a second, because timers and
// coroutines make no progress otherwise. The final call reports the state after the last turn, so
// success in that turn still counts.
bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
        QTest::qWait(2);
    return done();
}

// The chip's state as the cards' registry seeds it.
std::unique_ptr<ConfirmFoodAddCardModel> seededModel(const ConfirmFoodAddCard::Fields& fields) {
    // Hands over both sources unmerged, since choosing between them is the model's job.
    return std::make_unique<ConfirmFoodAddCardModel>(fields.initialIsPublicOverride,
                                                     fields.payload.isPublic);
}

} // namespace

TEST(FoodAndReadoutCardsTest, UsdaEyebrowSentenceAndWaysForward) {
    // The amounts are optional one by one. This candidate lacks only the last, so it still gets
    // pills, with 0 for fat. The bare one below lacks the first of its four amounts and gets none,
    // although the other three are there.
    const Candidate pie{1, "Pie, apple", "SR", 237, 1.9, 34, std::nullopt};
    auto d = LookupUsdaFoodCard::derive(usda("apple pie", {pie}));
    // The eyebrow puts the query in capitals, while the spoken label keeps it as typed.
    EXPECT_EQ(d.eyebrow, QStringLiteral("USDA \u00B7 APPLE PIE \u00B7 1 CANDIDATE"));
    EXPECT_EQ(d.accessibleLabel,
              QStringLiteral("USDA lookup for apple pie returned 1 candidates, top: Pie, apple."));
    ASSERT_TRUE(d.candidates[0].pills);
    EXPECT_EQ(d.candidates[0].pills->f, 0); // no fat given
    const Candidate bare{2, "Pie", "SR", std::nullopt, 2, 3, 4};
    EXPECT_FALSE(LookupUsdaFoodCard::derive(usda("", {pie, bare})).candidates[1].pills);
    // An empty query drops out of the eyebrow together with its separator, so no double dot
    // remains.
    EXPECT_EQ(LookupUsdaFoodCard::derive(usda("", {pie, bare})).eyebrow,
              QStringLiteral("USDA \u00B7 2 CANDIDATES"));

    d = LookupUsdaFoodCard::derive(usda("", {}));
    EXPECT_EQ(d.eyebrow, QStringLiteral("USDA \u00B7 0 CANDIDATES"));
    EXPECT_EQ(d.accessibleLabel, QStringLiteral("USDA lookup for  found no match."));
    // Option names must match exactly: "Scan_Label" fails on its capitals and "photo" is unknown.
    // With both dropped, the label is the same as if no options had come.
    d = LookupUsdaFoodCard::derive(usda("x", {}, QStringList{"Scan_Label", "photo"}));
    EXPECT_TRUE(d.options.isEmpty());
    EXPECT_EQ(d.accessibleLabel, QStringLiteral("USDA lookup for x found no match."));
    d = LookupUsdaFoodCard::derive(usda("x", {}, QStringList{"scan_label", "estimate_macros"}));
    using Option = LookupUsdaFoodCard::RecoveryOption;
    // The options keep the order in which the answer lists them.
    EXPECT_EQ(d.options, (QList<Option>{Option::scanLabel, Option::estimateMacros}));
    EXPECT_TRUE(d.accessibleLabel.contains(QStringLiteral("Three ways forward")));

    // Two of the prompts name the food, and an empty name becomes "this food". The label prompt
    // ignores the name. The prompt for manual entry is an unfinished sentence ending in a space,
    // and that space is part of the expected text.
    EXPECT_EQ(LookupUsdaFoodCard::prompt(Option::estimateMacros, "apple pie"),
              QStringLiteral("Estimate the macros for apple pie."));
    EXPECT_EQ(LookupUsdaFoodCard::prompt(Option::enterManually, "apple pie"),
              QStringLiteral("Add apple pie from the label. Per 100g it has "));
    EXPECT_EQ(LookupUsdaFoodCard::prompt(Option::enterManually, ""),
              QStringLiteral("Add this food from the label. Per 100g it has "));
    EXPECT_EQ(LookupUsdaFoodCard::prompt(Option::scanLabel, "x"),
              QStringLiteral("I will send a photo of the label."));
}

TEST(FoodAndReadoutCardsTest, UsdaButtonsHandOnTheirPromptUntilHandled) {
    QStringList prompts;
    auto fields =
        usda("dumplings", {}, QStringList{"estimate_macros", "scan_label", "enter_manually"});
    LookupUsdaFoodCard card(fields);
    QObject::connect(&card, &LookupUsdaFoodCard::recoveryRequested,
                     [&](const QString& prompt) { prompts.append(prompt); });
    ASSERT_EQ(card.recoveryButtons().size(), 3);
    Haptics::clearRecorded();
    card.recoveryButtons()[0]->click();
    // Buttons follow the order of the options, so the first one belongs to "estimate_macros".
    EXPECT_EQ(prompts, QStringList{"Estimate the macros for dumplings."});
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});

    // Handled (or blocked): every button is disabled and muted.
    for (const bool handled : {true, false}) {
        // Exactly one of the two flags is set in each round, which proves that either alone is
        // enough to switch the buttons off.
        auto next = fields;
        next.isRecoveryHandled = handled;
        next.isActionDisabled = !handled;
        card.setFields(next);
        EXPECT_EQ(card.display().tint, ThemedColor(PulseColor::PulseInkMute));
        for (QAbstractButton* button : card.recoveryButtons()) {
            EXPECT_FALSE(button->isEnabled());
            // Qt ignores click() on a disabled button, so this must add no prompt.
            button->click();
        }
    }
    // Still only the first click from before the loop.
    EXPECT_EQ(prompts.size(), 1);

    // With nobody listening a tap only plays the haptic.
    LookupUsdaFoodCard silent(fields);
    Haptics::clearRecorded();
    silent.recoveryButtons()[1]->click();
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});
}

TEST(FoodAndReadoutCardsTest, FoodDetailsBlocks) {
    GetFoodDetailsOutput::Food oats = food("f1", "Oats");
    oats.proteinG = 12.04;
    oats.carbsG = 12;
    oats.fatG = 7.5;
    oats.kcalPer100g = 52.5;
    oats.servingLabel = QStringLiteral("1 cup");
    oats.servingSizeG = 240;
    oats.source = GetFoodDetailsOutput::Source::usda;
    oats.micros = {{"fiber", 3.2}, {"unknownThing", 1}};
    oats.microUnits = {{"fiber", "g"}, {"unknownThing", "mg"}};
    using Block = GetFoodDetailsCard::Block;
    using Line = GetFoodDetailsCard::Line;
    // The second argument holds two flags, first for the details and second for the nutrients;
    // empty braces leave both closed.
    Block b = GetFoodDetailsCard::block(oats, {});
    EXPECT_EQ(b.sourceText, QStringLiteral("USDA"));
    // Amounts in grams keep a decimal when they are not whole (12.04 gives "12.0 g"), but calories
    // are rounded to a whole number, so 52.5 becomes 53.
    EXPECT_EQ(
        b.macroRows,
        (QList<Line>{
            {"Protein", "12.0 g"}, {"Carbs", "12 g"}, {"Fat", "7.5 g"}, {"Calories", "53 kcal"}}));
    // While closed, a block still reports that details exist and which icons stand for them; only
    // the rows stay empty.
    EXPECT_TRUE(b.hasMeta);
    // A private food's toggle shows the outline lock; the chip keeps the filled one.
    EXPECT_EQ(b.metaIcons, (QStringList{"lock", "fork.knife"}));
    EXPECT_TRUE(TemplateImage::exists(TemplateImage::symbolPath(b.metaIcons.first())));
    EXPECT_TRUE(b.metaRows.isEmpty());
    // The count covers every nutrient in the answer, including the key the catalogue does not
    // know. It can therefore be higher than the number of rows, as the list sections below show.
    EXPECT_EQ(b.microCountText, QStringLiteral("2 nutrients"));
    EXPECT_EQ(b.microToggleLabel, QStringLiteral("Show 2 nutrients"));

    b = GetFoodDetailsCard::block(oats, {true, true});
    EXPECT_EQ(b.metaRows,
              (QList<Line>{{"Source", "USDA"}, {"Serving", "1 cup"}, {"Visibility", "Private"}}));
    EXPECT_EQ(b.metaToggleLabel, QStringLiteral("Hide food details"));
    EXPECT_EQ(b.microToggleLabel, QStringLiteral("Hide micronutrients"));
    // Only keys the catalogue knows get a row.
    const auto sections = PerFoodMicronutrientList::sections(oats.micros, oats.microUnits);
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].rows.size(), 1);

    // Without a label, the Serving row falls back to the size in grams.
    oats.servingLabel.reset();
    oats.micros = {{"iron", 1}};
    b = GetFoodDetailsCard::block(oats, {true, false});
    // Serving comes second, after Source.
    EXPECT_EQ(b.metaRows[1], (Line{"Serving", "240 g"}));
    EXPECT_EQ(b.microCountText, QStringLiteral("1 nutrient"));
    EXPECT_EQ(b.microToggleLabel, QStringLiteral("Show 1 nutrient"));

    // An empty brand or barcode counts for nothing; an empty label still
    // shows the serving icon but no Serving row.
    GetFoodDetailsOutput::Food plain = food("f2", "Water");
    plain.brand = QString();
    plain.barcode = QString();
    // Source and visibility alone do not count as details. Their rows appear only once something
    // else, such as a serving label, has opened up the section.
    EXPECT_FALSE(GetFoodDetailsCard::block(plain, {}).hasMeta);
    plain.servingLabel = QString();
    b = GetFoodDetailsCard::block(plain, {true, false});
    EXPECT_TRUE(b.hasMeta);
    EXPECT_TRUE(b.metaIcons.contains(QStringLiteral("fork.knife")));
    EXPECT_EQ(b.metaRows, (QList<Line>{{"Source", "Custom"}, {"Visibility", "Private"}}));
}

TEST(FoodAndReadoutCardsTest, FoodDetailsFlagsBelongToTheirFoodAndSurviveRedraws) {
    // Each food needs some detail of its own, here a brand and below a barcode, to have a details
    // section.
    GetFoodDetailsOutput::Food a = food("a", "Oats");
    a.brand = QStringLiteral("Pantry");
    a.micros = {{"iron", 4}};
    GetFoodDetailsOutput::Food b = food("b", "Rice");
    b.barcode = QStringLiteral("123");
    GetFoodDetailsCard card({{{a, b}}});
    card.show();
    // The toggle is looked up inside the block of food "a", because a toggle's object name does
    // not say which food it belongs to.
    auto* toggle = card.findChild<QWidget*>(QStringLiteral("food:a"))
                       ->findChild<QAbstractButton*>(QStringLiteral("metaToggle"));
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(card.flags("a").metaExpanded);
    EXPECT_FALSE(card.flags("b").metaExpanded);
    card.toggleMicros("a");
    // Flags are kept by food id rather than by position. If they followed the position, "b" would
    // now take over the open state of "a".
    card.setFields({{{b, a}}}); // a new answer in another order
    EXPECT_TRUE(card.flags("a").metaExpanded);
    EXPECT_TRUE(card.flags("a").microsExpanded);
    EXPECT_FALSE(card.flags("b").microsExpanded);
    // The list widget has to exist after the redraw, since the nutrients of "a" are still open.
    EXPECT_NE(card.findChild<PerFoodMicronutrientList*>(), nullptr);
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Food details"));
}

TEST(FoodAndReadoutCardsTest, FoodDetailsValuesFitTheWidthTheRowLeaves) {
    // A detail value is cut to the room beside its label, not to a fixed
    // width: whole on a wide card, cut in the middle on a narrow one.
    Appearance::current().setReduceMotion(true);
    GetFoodDetailsOutput::Food oats = food("a", "Oats");
    oats.barcode = QStringLiteral("0123456789-0123456789-0123456789-0123456789-END");
    oats.micros = {{"iron", 4}};
    GetFoodDetailsCard card({{{oats}}});
    card.toggleMeta("a");
    card.toggleMicros("a");
    card.show();
    // Resizes the card, lets the layout settle and returns the first line of the barcode as
    // displayed. Several labels share the name "value", so the right one is recognised by its
    // tooltip, which holds the full text. If no visible label matches, the empty result makes the
    // checks below fail.
    const auto barcodeShown = [&](int width) {
        card.resize(width, card.heightForWidth(width));
        // The opened rows show and lay out over a few turns of the loop.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        for (auto* value : card.findChildren<ToolCardText*>(QStringLiteral("value")))
            if (value->isVisible() && value->toolTip() == *oats.barcode)
                return value->shownLines(value->width()).value(0);
        return QString();
    };
    EXPECT_EQ(barcodeShown(700), *oats.barcode);
    // The cut falls in the middle, so both ends of the barcode stay readable around an ellipsis.
    const QString narrow = barcodeShown(300);
    EXPECT_TRUE(narrow.startsWith(QStringLiteral("0123")) &&
                narrow.endsWith(QStringLiteral("END")) && narrow.contains(QChar(0x2026)))
        << narrow.toStdString();
    EXPECT_LT(narrow.size(), oats.barcode->size());

    // Opened at once under reduced motion: no height held back, nothing moving.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the earlier blocks
    QWidget* blocks = card.findChild<QWidget*>(QStringLiteral("food:a"))->parentWidget();
    // QWIDGETSIZE_MAX is Qt's value for "no maximum"; a lower one would mean that a height limit
    // from an opening animation is still in place.
    EXPECT_EQ(blocks->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(card.findChild<QVariantAnimation*>(), nullptr);
    // Closing must be just as immediate as opening.
    card.toggleMeta("a");
    QCoreApplication::processEvents();
    EXPECT_EQ(blocks->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(card.findChild<QVariantAnimation*>(), nullptr);

    // The nutrient count sits inside a toggle and still takes the card's colour.
    const auto* count =
        card.findChild<QAbstractButton*>(QStringLiteral("microToggle"))->findChild<QLabel*>();
    ASSERT_NE(count, nullptr);
    // Without a role of its own, a label inside a button takes ButtonText, because it inherits the
    // button's background role.
    EXPECT_EQ(count->foregroundRole(), QPalette::WindowText);
}

TEST(FoodAndReadoutCardsTest, MacroTargetsCard) {
    using Target = GetMacroTargetsOutput::Target;
    // The figures are calories, protein, carbs and fat in that order, while the label speaks fat
    // before carbs. They are rounded for speech: 150.4 becomes 150 and 250.5 becomes 251.
    const Target current{"t1", "2025-03-01", 2300, 150.4, 250.5, 70};
    auto d = GetMacroTargetsCard::derive({{current, {}}});
    EXPECT_EQ(d.effectiveLine, QStringLiteral("Effective 2025-03-01"));
    EXPECT_FALSE(d.historyLine);
    EXPECT_EQ(d.accessibleLabel, QStringLiteral("Current macro targets effective 2025-03-01: 150 "
                                                "grams protein, 70 grams fat, 251 grams carbs, "
                                                "2300 kilocalories."));
    // Past targets do not stand in for a missing current one: the card says that none is set and
    // still counts the history.
    d = GetMacroTargetsCard::derive({{std::nullopt, {current, current, current}}});
    EXPECT_TRUE(d.showsNone);
    EXPECT_EQ(d.historyLine, QStringLiteral("3 prior changes"));
    EXPECT_EQ(d.accessibleLabel, QStringLiteral("No macro targets set."));
    // Tests the rounding edge, where 0.5 goes up to 1 and 0.49 down to 0. An empty date leaves the
    // word "Effective" and its space in place.
    d = GetMacroTargetsCard::derive({{Target{"t", "", 0, 0.5, 0.49, 0}, {current}}});
    EXPECT_EQ(d.effectiveLine, QStringLiteral("Effective "));
    EXPECT_EQ(d.macros->p, 1);
    EXPECT_EQ(d.macros->c, 0);
    EXPECT_EQ(d.historyLine, QStringLiteral("1 prior changes"));
}

TEST(FoodAndReadoutCardsTest, AddedFoodTextsAndGuest) {
    ConfirmFoodAddCard::Fields fields;
    fields.payload = addedFood();
    auto d = ConfirmFoodAddCard::derive(fields);
    EXPECT_EQ(d.accessibleLabel,
              QStringLiteral("Added Greek yogurt to catalog. Hillside. Per 100 grams: 10 grams "
                             "protein, 5 grams fat, 4 grams carbs, 97 kilocalories."));
    EXPECT_EQ(d.servingLine, QStringLiteral("1 pot \u00B7 170g"));
    EXPECT_FALSE(d.showsChip); // no updater
    // Null texts are treated as absent, so the card shows neither line, and the brand's sentence
    // disappears from the spoken label as well.
    fields.payload.brand = QString();
    fields.payload.barcode = QString();
    d = ConfirmFoodAddCard::derive(fields);
    EXPECT_FALSE(d.brand);
    EXPECT_FALSE(d.barcode);
    EXPECT_FALSE(d.accessibleLabel.contains(QStringLiteral("Hillside")));

    // Seed: the device's choice beats the payload; nothing at all is private.
    EXPECT_TRUE(ConfirmFoodAddCardModel(true, false).isPublic());
    EXPECT_FALSE(ConfirmFoodAddCardModel(std::nullopt, std::nullopt).isPublic());
    EXPECT_TRUE(ConfirmFoodAddCardModel(std::nullopt, true).isPublic());
}

TEST(FoodAndReadoutCardsTest, AddedFoodChipStateSurvivesRedrawsAndRollsBackOnFailure) {
    PendingUpdate update;
    ConfirmFoodAddCard::Fields fields;
    fields.payload = addedFood();
    fields.payload.isPublic = false;
    fields.showVisibility = true;
    fields.onUpdateVisibility = update.updater();
    // The model goes in beside the fields, not inside them, which is why new fields later on
    // cannot reset it.
    ConfirmFoodAddCard card(fields, seededModel(fields));
    VisibilityChip* chip = card.chip();
    // The card itself is never shown, so isVisible() would be false; this asks whether the chip
    // would appear along with the card.
    ASSERT_TRUE(chip->isVisibleTo(&card));

    chip->click();
    EXPECT_EQ(update.asked, QList<bool>{true});
    // The new state shows before the answer arrives, while the update is still pending.
    EXPECT_TRUE(card.model()->isPublic()); // at once
    EXPECT_TRUE(card.model()->visibilityBusy());
    EXPECT_FALSE(chip->fields().isEnabled);
    chip->click(); // ignored while busy
    // The click above is stopped by the disabled chip. Calling the model directly checks that it
    // refuses a second update by itself.
    card.model()->toggle(fields.onUpdateVisibility);
    EXPECT_EQ(update.asked.size(), 1);

    // A redraw with other inputs does not reset the state.
    auto next = fields;
    next.payload.isPublic = false;
    // These inputs contradict the state on purpose: were the model seeded again, it would turn
    // private.
    next.initialIsPublicOverride = false;
    card.setFields(next);
    EXPECT_TRUE(card.model()->isPublic());
    EXPECT_TRUE(card.model()->visibilityBusy());

    // The suspended coroutine notices this only when the event loop turns, which the wait below
    // takes care of.
    update.answer = true;
    ASSERT_TRUE(waitFor([&] { return !card.model()->visibilityBusy(); }));
    EXPECT_TRUE(card.model()->isPublic());
    EXPECT_TRUE(chip->fields().isPublic);

    // The next toggle sends the opposite; a failure takes it back.
    chip->click();
    // The request is the opposite of the current state, which is public after the first update
    // succeeded.
    EXPECT_EQ(update.asked, (QList<bool>{true, false}));
    EXPECT_FALSE(card.model()->isPublic());
    // False means that the update failed, not that the food should be private, so the state
    // returns to public.
    update.answer = false;
    ASSERT_TRUE(waitFor([&] { return !card.model()->visibilityBusy(); }));
    EXPECT_TRUE(card.model()->isPublic());
    EXPECT_TRUE(chip->fields().isEnabled);

    // A guest gets no chip.
    auto guest = fields;
    // This copy still has its updater, so the flag alone is enough to hide the chip.
    guest.showVisibility = false;
    EXPECT_FALSE(ConfirmFoodAddCard::derive(guest).showsChip);
}

TEST(FoodAndReadoutCardsTest, AnUpdateOutlivesItsCard) {
    // Declared first and so destroyed last, as the suspended coroutine still uses it once the card
    // is gone.
    PendingUpdate update;
    ConfirmFoodAddCard::Fields fields;
    fields.payload = addedFood();
    fields.showVisibility = true;
    fields.onUpdateVisibility = update.updater();
    auto card = std::make_unique<ConfirmFoodAddCard>(fields, seededModel(fields));
    card->chip()->click();
    // Destroys the card while its update is waiting. Whatever runs after the answer must not touch
    // the card any more.
    card.reset();
    update.answer = true;
    EXPECT_TRUE(waitFor([&] { return !update.answer; })); // it still ran to its end
}

TEST(FoodAndReadoutCardsTest, Snapshots) {
    // Without animations, opened sections have their final height as soon as they are drawn.
    Appearance::current().setReduceMotion(true);
    // Adding the cards to the layout makes the host their parent, so they are deleted together
    // with it.
    const auto stack = [](const QList<QWidget*>& cards) {
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        layout->setSpacing(16);
        for (QWidget* card : cards)
            layout->addWidget(card);
        return host;
    };
    renderBoth(QStringLiteral("usda-lookup-card"), [&] {
        // The first candidate has a long name and all its amounts, the second lacks the amount
        // that pills depend on, so both row forms appear in one picture.
        const Candidate a{
            1, "Pie, apple, commercially prepared, enriched flour", "SR", 237, 1.9, 34, 11};
        const Candidate b{2,           "Apple pie, homemade, with a lattice top",
                          "FNDDS",     std::nullopt,
                          2,           std::nullopt,
                          std::nullopt};
        // The same three options are drawn twice, open and handled, so that the muted look can be
        // compared. The last card has neither a query nor options.
        auto handled =
            usda("dumplings", {}, QStringList{"estimate_macros", "scan_label", "enter_manually"});
        handled.isRecoveryHandled = true;
        return stack(
            {new LookupUsdaFoodCard(usda("apple pie", {a, b})),
             new LookupUsdaFoodCard(usda(
                 "dumplings", {}, QStringList{"estimate_macros", "scan_label", "enter_manually"})),
             new LookupUsdaFoodCard(handled), new LookupUsdaFoodCard(usda("", {}))});
    });
    renderBoth(QStringLiteral("food-details-card"), [&] {
        GetFoodDetailsOutput::Food oats = food("f1", "Rolled oats");
        oats.brand = QStringLiteral("Kolvane Pantry");
        oats.source = GetFoodDetailsOutput::Source::usda;
        oats.barcode = QStringLiteral("5012345678900");
        oats.servingLabel = QStringLiteral("1/2 cup");
        oats.isPublic = true;
        oats.kcalPer100g = 379;
        oats.proteinG = 13.2;
        oats.carbsG = 67.7;
        oats.fatG = 6.5;
        oats.micros = {{"fiber", 10.1}, {"iron", 4.3}, {"vitaminB1", 0.46}};
        oats.microUnits = {{"fiber", "g"}, {"iron", "mg"}, {"vitaminB1", "mg"}};
        // An opened block with every detail sits above a food that has only a name, next to a
        // second card with the oats closed.
        auto* open = new GetFoodDetailsCard({{{oats, food("f2", "Water")}}});
        open->toggleMeta("f1");
        open->toggleMicros("f1");
        return stack({new GetFoodDetailsCard({{{oats}}}), open});
    });
    renderBoth(QStringLiteral("macro-targets-card"), [&] {
        using Target = GetMacroTargetsOutput::Target;
        const Target t{"t1", "2025-03-01", 2300, 150.4, 250.5, 70};
        // One card has a current target and two earlier ones, the other has nothing at all.
        const GetMacroTargetsOutput some{t, {t, t}};
        const GetMacroTargetsOutput none{std::nullopt, {}};
        return stack({new GetMacroTargetsCard(GetMacroTargetsCard::Fields{some}),
                      new GetMacroTargetsCard(GetMacroTargetsCard::Fields{none})});
    });
    renderBoth(QStringLiteral("added-food-card"), [&] {
        ConfirmFoodAddCard::Fields withChip;
        withChip.payload = addedFood();
        withChip.showVisibility = true;
        // Nothing clicks the chip here; the updater only has to be present for the chip to be
        // shown.
        withChip.onUpdateVisibility = [](bool) -> QCoro::Task<bool> { co_return true; };
        ConfirmFoodAddCard::Fields guest;
        // The second card drops every optional text and keeps the default fields, without an
        // updater, so it is drawn without a chip.
        guest.payload = addedFood();
        guest.payload.brand.reset();
        guest.payload.barcode.reset();
        guest.payload.servingLabel.reset();
        return stack({new ConfirmFoodAddCard(withChip, seededModel(withChip)),
                      new ConfirmFoodAddCard(guest, seededModel(guest))});
    });
}
