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
