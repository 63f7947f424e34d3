#include "chat/tools/views/CombinedSearchFoodsCard.h"
#include "chat/views/TurnActivityAccordion.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// A turn's searches show in its activity as one combined card per run of
// adjacent searches, built from the turn's tool parts.
TEST(TurnActivitySearchCardTest, AdjacentSearchesShareOneCombinedCard) {
    const auto search = [](const QString& callId, const char* input) {
        const auto part = UIMessage::Part::tool(
            callId, QStringLiteral("searchFoods"), UIMessage::ToolState::pending(),
            JSONValue::fromJson(JsonReader::parse(QByteArray(input))));
        return TurnActivityItem{TurnActivityItem::Search{*SearchFoodsRowModel::fromPart(part)}};
    };
    TurnActivityAccordion accordion({{search("s1", R"({"query":"eggs"})"),
                                      search("s2", R"({"queries":["","oats"]})"),
                                      {TurnActivityItem::InterimText{"t1", "Looking…"}},
                                      search("s3", "{}")},
                                     true,
                                     std::nullopt});
    accordion.toggle();
    const auto cards = accordion.findChildren<CombinedSearchFoodsCard*>();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->rows().size(), 2);
    EXPECT_EQ(cards[0]->accessibleName(), "Search across eggs, oats, 0 of 2 ready.");
    EXPECT_EQ(cards[1]->rows().size(), 1);
    EXPECT_EQ(CombinedSearchFoodsCard::deriveRow(cards[1]->rows()[0], false).mark,
              CombinedSearchFoodsCard::Mark::pending);
}

// While the turn streams the body is updated in place, block by block, so a
// search row the user opened stays open as more searches and text arrive.
TEST(TurnActivitySearchCardTest, AnOpenedSearchRowStaysOpenWhileTheTurnStreams) {
    const auto search = [](const QString& callId, const QString& query) {
        return TurnActivityItem{TurnActivityItem::Search{
            SearchFoodsRowModel{callId, query, SearchFoodsRowModel::InFlight{}}}};
    };
    const auto text = [](const QString& body) {
        return TurnActivityItem{TurnActivityItem::InterimText{u"t1"_qs, body}};
    };
    TurnActivityAccordion accordion(
        {{text(u"Looking"_qs), search(u"s1"_qs, u"eggs"_qs)}, true, std::nullopt});
    accordion.toggle();
    auto* card = accordion.findChild<CombinedSearchFoodsCard*>();
    auto* label = accordion.body()->findChild<QWidget*>(u"text-t1"_qs);
    ASSERT_TRUE(card);
    ASSERT_TRUE(label);
    card->toggle(u"s1"_qs);

    // The run grows, its first row finishes, the interim text streams on.
    accordion.setFields(
        {{text(u"Looking it up"_qs), search(u"s1"_qs, u"eggs"_qs), search(u"s2"_qs, u"oats"_qs)},
         true,
         std::nullopt});
    auto cards = accordion.findChildren<CombinedSearchFoodsCard*>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0], card);
    EXPECT_EQ(card->rows().size(), 2);
    EXPECT_TRUE(card->isExpanded(u"s1"_qs));
    EXPECT_FALSE(card->isExpanded(u"s2"_qs));
    EXPECT_EQ(accordion.body()->findChild<QWidget*>(u"text-t1"_qs), label);
    EXPECT_EQ(label->property("text").toString(), u"Looking it up"_qs);

    // Closing and reopening keeps it too; a new run gets a card of its own.
    accordion.toggle();
    accordion.setFields(
        {{text(u"Looking it up"_qs), search(u"s1"_qs, u"eggs"_qs), search(u"s2"_qs, u"oats"_qs),
          TurnActivityItem{TurnActivityItem::Tool{u"w1"_qs, u"logWeight"_qs, {}}},
          search(u"s3"_qs, u"rice"_qs)},
         false,
         3.0});
    accordion.toggle();
    cards = accordion.findChildren<CombinedSearchFoodsCard*>();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0], card);
    EXPECT_TRUE(card->isExpanded(u"s1"_qs));
    EXPECT_EQ(cards[1]->rows().size(), 1);
}
