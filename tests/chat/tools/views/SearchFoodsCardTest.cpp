/*
 * Tests the food search card from the inside out. The first two tests check the plain values that
 * derive() and rowOf() compute from a model, without a widget. The third sends JSON through
 * ToolCardHost and clicks the real toggle, and the last drives a bare card to watch its fold
 * animation. The reduced motion setting and the list of recorded haptics are shared by the whole
 * process, so the widget tests set both before they build a card.
 */
#include "chat/tools/views/SearchFoodsCard.h"

#include "chat/tools/views/ToolCardRegistry.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "ui/Appearance.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QPropertyAnimation>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The default numbers sit around the rounding edge: protein 12.5 and fat 12.49 have to round in
// different directions, and carbs 3.6 has to round up.
SearchFoodsOutput::Result food(const QString& id, const QString& name,
                               std::optional<QString> brand = std::nullopt,
                               SearchFoodsOutput::Source source = SearchFoodsOutput::Source::user) {
    return {id, name, std::move(brand), 97, 12.5, 3.6, 12.49, std::nullopt, source};
}

// The count and the number of results are separate arguments because the card must cope when they
// disagree, for example a count of 2 with no results.
SearchFoodsOutput model(const QString& query, qint64 count, int results) {
    SearchFoodsOutput m{query, count, {}};
    for (int i = 0; i < results; ++i)
        m.results.append(food(QStringLiteral("f%1").arg(i), QStringLiteral("Food %1").arg(i)));
    return m;
}

} // namespace

TEST(SearchFoodsCardTest, HeaderToggleAndLabel) {
    struct Row {
        SearchFoodsOutput model;
        bool expanded;
        const char* header;
        int rows;
        const char* toggle; // empty: no toggle
        const char* label;
    };
    // The header uses the server's count, while the toggle uses the length of the list. With count
    // 12 and 5 results, the folded card shows 1 row and offers 5 - 1 = 4 more. With count 1 and 2
    // results, it says 1 RESULT and still offers 1 more. An empty query drops its part of the
    // header.
    const Row rows[] = {
        {model("greek yogurt", 12, 5), false, "SEARCH · GREEK YOGURT · 12 RESULTS", 1,
         "Show 4 more", "Search for greek yogurt returned 12 results, top match Food 0."},
        {model("greek yogurt", 12, 5), true, "SEARCH · GREEK YOGURT · 12 RESULTS", 5, "Show less",
         "Search for greek yogurt returned 12 results, top match Food 0."},
        {model("", 1, 1), false, "SEARCH · 1 RESULT", 1, "",
         "Search for  returned 1 results, top match Food 0."},
        {model("oats", 1, 2), false, "SEARCH · OATS · 1 RESULT", 1, "Show 1 more",
         "Search for oats returned 1 results, top match Food 0."},
        {model("kale", 0, 0), false, "SEARCH · KALE · 0 RESULTS", 0, "",
         "Search for kale returned no results."},
        // The server's count stands above an empty list.
        {model("kale", 2, 0), false, "SEARCH · KALE · 2 RESULTS", 0, "",
         "Search for kale returned no results."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header);
        const auto d = SearchFoodsCard::derive({row.model}, row.expanded);
        EXPECT_EQ(d.header, QString::fromUtf8(row.header));
        EXPECT_EQ(d.rows.size(), row.rows);
        // Follows the list and not the count, so it is also true for the last row, whose count is
        // 2.
        EXPECT_EQ(d.showsNoMatches, row.model.results.isEmpty());
        // Looks at the first character of the expected text: in an empty string that is the
        // terminating zero, so no toggle is expected.
        EXPECT_EQ(d.showsToggle, *row.toggle != 0);
        EXPECT_EQ(d.toggleText, QString::fromUtf8(row.toggle));
        if (d.showsToggle) {
            EXPECT_EQ(d.chevronUp, row.expanded);
            EXPECT_EQ(d.toggleAccessibleLabel, row.expanded ? QStringLiteral("Collapse results")
                                                            : QStringLiteral("Show all results"));
        }
        EXPECT_EQ(d.accessibleLabel, QString::fromUtf8(row.label));
    }
}

TEST(SearchFoodsCardTest, RowSubtitlesAndPills) {
    using S = SearchFoodsOutput::Source;
    // A brand is joined to the source with a dot. A brand that is present but a null string counts
    // as no brand, so the recipe case must give the source alone, without a separator.
    const std::pair<SearchFoodsOutput::Result, const char*> cases[] = {
        {food("a", "A", QStringLiteral("Dairy Co"), S::usda), "Dairy Co · USDA"},
        {food("a", "A", QString(), S::recipe), "Recipe"},
        {food("a", "A", std::nullopt, S::user), "User"},
    };
    for (const auto& [result, subtitle] : cases)
        EXPECT_EQ(SearchFoodsCard::rowOf(result).subtitle, QString::fromUtf8(subtitle));
    const auto row = SearchFoodsCard::rowOf(food("a", "A"));
    // 12.5 is exact in binary, so this pins halves to round up; rounding halves to even would give
    // 12.
    EXPECT_EQ(row.p, 13); // 12.5
    EXPECT_EQ(row.f, 12); // 12.49
    EXPECT_EQ(row.c, 4);
    EXPECT_EQ(row.kcal, 97);
}

TEST(SearchFoodsCardTest, ToggleFoldsWithALightImpactAndNewDataKeepsItOpen) {
    // With reduced motion a fold creates no animation, so both clicks below act on a settled card.
    Appearance::current().setReduceMotion(true);
    Haptics::clearRecorded();
    // The output carries no query. The card takes it from the part's input, which is unset here
    // and filled in further down.
    auto part = UIMessage::ToolPart{
        QStringLiteral("call-1"), QStringLiteral("searchFoods"), UIMessage::ToolState::complete(),
        std::nullopt,
        JSONValue::fromJson(JsonReader::parse(
            R"({"count":3,"results":[{"id":"a","name":"A","kcalPer100g":1,"proteinG":1,"carbsG":1,"fatG":1},)"
            R"({"id":"b","name":"B","kcalPer100g":1,"proteinG":1,"carbsG":1,"fatG":1},)"
            R"({"id":"c","name":"C","kcalPer100g":1,"proteinG":1,"carbsG":1,"fatG":1}]})"))};
    ToolCardHost host(part.callId, {});
    host.setPart(part);
    // The cast gives null both when the host has no card and when the card is of another type.
    auto* card = qobject_cast<SearchFoodsCard*>(host.card());
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->expanded());
    // The click goes to the middle of the button, so the host needs a size and must be shown for
    // the button to have a place.
    host.resize(360, 400);
    host.show();
    QTest::mouseClick(card->toggleButton(), Qt::LeftButton);
    EXPECT_TRUE(card->expanded());
    EXPECT_EQ(card->display().rows.size(), 3);
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.light")});

    // The same call drawn again with a new input keeps its card and state.
    part.input = JSONValue::fromJson(JsonReader::parse(R"({"query":"x"})"));
    host.setPart(part);
    EXPECT_EQ(host.card(), card);
    EXPECT_TRUE(card->expanded());
    EXPECT_EQ(card->display().header, QStringLiteral("SEARCH · X · 3 RESULTS"));

    QTest::mouseClick(card->toggleButton(), Qt::LeftButton);
    EXPECT_FALSE(card->expanded());
    EXPECT_EQ(card->display().rows.size(), 1);
    Appearance::current().setReduceMotion(false);
}

TEST(SearchFoodsCardTest, TheFoldIsAnimatedUnlessMotionIsReduced) {
    Appearance::current().setReduceMotion(false);
    Haptics::clearRecorded();
    SearchFoodsCard card(SearchFoodsCard::Fields{model("oats", 3, 3)});
    card.resize(360, 300);
    card.show();
    card.toggle();
    // The running animation is a child of the card, which is how the test reaches it without an
    // accessor.
    auto* fold = card.findChild<QPropertyAnimation*>();
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(fold->duration(), SearchFoodsCard::foldMilliseconds);
    EXPECT_EQ(fold->propertyName(), QByteArray("maximumHeight"));
    // The state and the haptic do not wait for the animation.
    EXPECT_TRUE(card.expanded());
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.light")});
    // Waits until the animation object is gone, not merely stopped. The check after the next
    // toggle relies on this, since a leftover from the first fold would be found there too.
    EXPECT_TRUE(waitUntil([&] { return !card.findChild<QPropertyAnimation*>(); }, 2000));

    Appearance::current().setReduceMotion(true);
    card.toggle();
    EXPECT_EQ(card.findChild<QPropertyAnimation*>(), nullptr);
    EXPECT_FALSE(card.expanded());
    Appearance::current().setReduceMotion(false);
}
