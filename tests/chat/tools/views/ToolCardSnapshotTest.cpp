/*
 * Paints the tool cards from models written out as literals. Each test passes renderBoth() a
 * picture name and a builder that makes new cards and puts them in one column with stack(). The
 * day type and targets test first fills a day store from a cache, because its cards read from that
 * store as well as from their own output. The tests make no assertions about the pictures
 * themselves.
 */
#include "chat/tools/views/SearchFoodsCard.h"
#include "chat/tools/views/SetDayTypeCard.h"
#include "chat/tools/views/SetMacroTargetsCard.h"
#include "chat/tools/views/TodayCard.h"
#include "chat/tools/views/ToolCardPill.h"
#include "chat/tools/views/UpdateFoodCard.h"
#include "chat/tools/views/UpdateMealEntriesCard.h"
#include "chat/tools/views/VerifyMealEntriesCard.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "support/BackendFixture.h"
#include "support/Snapshot.h"
#include "ui/Appearance.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

// Each card in its main states, light and dark. With KOLVANE_SNAPSHOT_DIR set
// the pictures land there for review; either way the real widgets are laid
// out and painted.

namespace {

// Returns a widget without a parent, so the caller owns it. Adding the cards to the layout makes
// them children of the host, and deleting the host deletes them too.
QWidget* stack(const QList<QWidget*>& cards) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (QWidget* card : cards)
        layout->addWidget(card);
    // Takes up the spare height below the last card; without it the layout would share that height
    // out among the cards.
    layout->addStretch(1);
    return host;
}

SearchFoodsOutput search() {
    using S = SearchFoodsOutput::Source;
    // The count of 12 is above the three results listed. The results cover a brand with a USDA
    // source, no brand at all, and a null brand string with a name long enough to test how a row
    // handles little space.
    return {QStringLiteral("greek yogurt"),
            12,
            {{"f1", "Greek yogurt, plain, whole milk", QStringLiteral("Dairy Co"), 97, 9, 3.6, 5,
              std::nullopt, S::usda},
             {"f2", "Skyr", std::nullopt, 63, 11, 4, 0.2, std::nullopt, S::user},
             {"f3", "Overnight oats with yogurt and berries, the big batch for the week", QString(),
              150, 6.5, 22, 4, std::nullopt, S::recipe}}};
}

} // namespace

TEST(ToolCardSnapshotTest, SearchFoodsCard) {
    // The builder below toggles a card just before it is painted. With motion on, the picture
    // could catch the fold halfway.
    Appearance::current().setReduceMotion(true);
    renderBoth(QStringLiteral("tool-card-search-foods"), [] {
        auto* unfolded = new SearchFoodsCard(SearchFoodsCard::Fields{search()});
        // A new card starts folded, so one toggle opens it.
        unfolded->toggle();
        // The last card has a count of 2 and an empty list, so the header's number stands over the
        // no-matches state.
        return stack(
            {new SearchFoodsCard(SearchFoodsCard::Fields{search()}), unfolded,
             new SearchFoodsCard(SearchFoodsCard::Fields{{QStringLiteral("kale"), 2, {}}})});
    });
    Appearance::current().setReduceMotion(false);
}

TEST(ToolCardSnapshotTest, TotalsCards) {
    using M = GetTodayTotalsOutput::Macros;
    using V = VerifyMealEntriesOutput::Macros;
    renderBoth(QStringLiteral("tool-card-totals"), [] {
        // Both kinds of card appear with and without a second set of macros. In the second
        // TodayCard the two sets nearly meet: 2101 against 2100 kcal and 150.4 against 150 g
        // protein, with carbs below at 180 against 250 and fat above at 80 against 70. The verify
        // cards use counts of 2 and 1, which covers plural and singular.
        return stack({
            new TodayCard(TodayCard::Fields{
                {std::nullopt, M{1840, 86.4, 200, 60}, std::nullopt, std::nullopt}}),
            new TodayCard(TodayCard::Fields{
                {std::nullopt, M{2101, 150.4, 180, 80}, M{2100, 150, 250, 70}, std::nullopt}}),
            new VerifyMealEntriesCard(
                VerifyMealEntriesCard::Fields{{2, V{1800, 130.4, 200, 60}, V{2100, 120, 250, 70}}}),
            new VerifyMealEntriesCard(
                VerifyMealEntriesCard::Fields{{1, V{650, 30.5, 80, 20}, std::nullopt}}),
        });
    });
}

TEST(ToolCardSnapshotTest, DayTypeAndTargetsCards) {
    // The cards read a real day store, which shows the cached day at once.
    BackendFixture world;
    // Declared before the store, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the store goes first. The same holds for the fixture above.
    InMemoryDayStateCache cache;
    DayState state;
    state.date = QStringLiteral("2025-03-04");
    state.availableTargetTypes = {
        {"t1", "Rest day", "Fewer carbs", true, false},
        {"t2", "Training day", "More carbs on the days you lift or run, less fat.", false, true}};
    state.activeTargetType = DayActiveTargetType{"t2", "Training day", ""};
    state.targets = DayMacros{2400, 160.5, 250.4, 70};
    // Must come before load(), and under the same date, or the store would find no cached day to
    // show.
    cache.upsertDayState(state, *state.date);
    DayStateStore store(&world.api, &cache, &world.mutations);
    store.load(*state.date);
    // Checked right after load(), without running an event loop, so the state can come from
    // nothing but the cache. Without it the cards below would be painted with no day to read.
    ASSERT_TRUE(store.state());

    renderBoth(QStringLiteral("tool-card-day-type-targets"), [&store] {
        // Gives just the date and the type id. Both match the stored day, where t2 is "Training
        // day", so the name and the macros are left for the store to supply.
        const SetDayTypeOutput fromStore{"2025-03-04", "t2", std::nullopt, std::nullopt,
                                         std::nullopt};
        // Neither the date nor t9 exists in the store, which shows the card when nothing can be
        // looked up.
        const SetDayTypeOutput unknown{"2025-03-05", "t9", std::nullopt, std::nullopt,
                                       std::nullopt};
        // Each card owns its DayStateCardModel, while all the models point at the one store, which
        // outlives this call.
        return stack({
            new SetDayTypeCard({fromStore}, std::make_unique<DayStateCardModel>(&store)),
            new SetDayTypeCard({unknown}, std::make_unique<DayStateCardModel>(&store)),
            new SetMacroTargetsCard({{180.4, 250, 70, 2450, "2025-03-04", std::nullopt, "t2"}},
                                    std::make_unique<DayStateCardModel>(&store)),
        });
    });
}

TEST(ToolCardSnapshotTest, EditCards) {
    using Change = UpdateFoodOutput::Change;
    using Kind = UpdateFoodOutput::Change::Kind;
    renderBoth(QStringLiteral("tool-card-edits"), [] {
        // Mixes the kinds of change: a brand with no new text, whole and fractional amounts,
        // calories, a barcode, and micronutrients that bring their own unit.
        const UpdateFoodOutput food{
            "Oat drink, barista edition",
            false,
            {Change::textChange(Kind::brand, std::nullopt), Change::amountChange(Kind::proteinG, 1),
             Change::amountChange(Kind::carbsG, 6.5), Change::caloriesChange(45),
             Change::amountChange(Kind::servingSizeG, 240),
             Change::textChange(Kind::barcode, QStringLiteral("7394376616037")),
             Change::microChange("vitaminB12", 0.38, "mcg"),
             Change::microChange("calcium", 120, "mg")}};
        // Pairs of before and after. The first entry keeps its name, meal and date and goes from
        // 80 to 100. The second changes its name, amount, meal and date together, and the date
        // crosses a year's end.
        const UpdateMealEntriesOutput entries{
            2,
            {{"e1",
              "",
              {"Oats", 80, "breakfast", "2025-03-04", false},
              {"Oats", 100, "breakfast", "2025-03-04", true}},
             {"e2",
              "",
              {"rice", 100, "lunch", "2024-12-31", false},
              {"brown rice", 150, "dinner", "2025-01-02", false}}},
            {}};
        // The other form of the same output: no before and after pairs, just the edited fields,
        // with an empty optional for a field that has no value.
        const UpdateMealEntriesOutput edits{
            1, {}, {{"e3", std::nullopt, QStringLiteral("lunch"), 150, true, std::nullopt}}};
        return stack({new UpdateFoodCard(UpdateFoodCard::Fields{food}),
                      new UpdateFoodCard(UpdateFoodCard::Fields{{"Oat milk", true, {}}}),
                      new UpdateMealEntriesCard(UpdateMealEntriesCard::Fields{entries}),
                      new UpdateMealEntriesCard(UpdateMealEntriesCard::Fields{edits}),
                      new ToolCardPill(QStringLiteral("Couldn't render updates."))});
    });
}
