/*
 * Drives one ParsedFoodSearchList over the fake backend, from the typed amount to the request that
 * is sent. The list and its model share one state: the widget's field, toggle and alternative
 * buttons change the model, and the Add button posts what the model then holds. The steps depend
 * on each other, as the amount and the pick must be in place before the tap on Add.
 */
#include "chat/tools/views/ParsedFoodSearchList.h"

#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/ToolCardText.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/QtPrinters.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using C = ParseFoodSearchOutput::Candidate;

C candidate(const QString& id, const QString& name) {
    return {id, name, std::nullopt, 100, 1, 2, 3, "catalog", false};
}

class ParsedFoodSearchListTest : public ::testing::Test, protected BackendFixture {
protected:
    // The haptics record is reached through static calls and outlives a fixture, so taps left by
    // an earlier test would break the exact list compared below.
    void SetUp() override {
        signIn();
        Haptics::clearRecorded();
    }
};

} // namespace

// The user's keys reach the request: the field keeps the numbers, a chosen
// alternative replaces the food, and the list reports one success.
TEST_F(ParsedFoodSearchListTest, WhatTheUserTypesAndPicksIsWhatIsSent) {
    backend.on("POST", "/api/tools/add-meal-entries",
               FakeBackend::Response::json(
                   200, R"({"createdCount":1,"ids":["e1"],"entries":[],)"
                        R"("totals":{"kcal":1,"proteinG":1,"carbsG":1,"fatG":1}})"));
    int committed = 0;
    ParsedFoodSearchList list(std::make_unique<ParsedFoodSearchListModel>(
        QList<ParseFoodSearchOutput::Term>{
            {"rice",
             std::nullopt,
             {candidate("r1", "Cooked rice"), candidate("r2", "Basmati"),
              candidate("r3", "Brown rice")},
             std::nullopt}},
        "lunch", "2025-03-04", [&] { ++committed; }, &api));
    QLineEdit* field = list.amountField(0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "grams");
    EXPECT_EQ(field->accessibleName(), "Amount in grams for rice");
    // Letters are dropped as they are typed: 1, a, 2, b, 3, 5 leaves 1235.
    QTest::keyClicks(field, "1a2b35");
    EXPECT_EQ(field->text(), "1235");

    auto* toggle = list.row(0)->findChild<QAbstractButton*>("toggle");
    ASSERT_NE(toggle, nullptr);
    // Three candidates less the chosen one leave two.
    EXPECT_EQ(ParsedFoodSearchList::deriveRow(*list.model(), 0).toggle, "2 alternatives");
    toggle->click();
    const auto alternatives = list.row(0)->findChildren<QAbstractButton*>("alternative");
    ASSERT_EQ(alternatives.size(), 2);
    alternatives.last()->click();
    ASSERT_TRUE(waitUntil([&] { return list.model()->chosen(0)->foodId == "r3"; }));
    EXPECT_FALSE(list.model()->states()[0].expanded);
    // The earlier pick goes back among the alternatives, so the count stays at two.
    EXPECT_EQ(list.model()->alternatives(0).size(), 2);

    EXPECT_EQ(list.addButton()->text(), "Add food");
    list.addButton()->click();
    // Checked before any wait: the button locks within the click itself, so a second tap cannot
    // post the meal twice.
    EXPECT_TRUE(list.addButton()->busy());
    EXPECT_FALSE(list.addButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !list.model()->committing(); }));
    EXPECT_EQ(committed, 1);
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.medium"});
    ASSERT_EQ(backend.requestCount(), 1u);
    const QJsonObject body = QJsonDocument::fromJson(backend.requests()[0].bodyBytes()).object();
    // Whole objects are compared, so an extra key or an amount sent as text would fail.
    EXPECT_EQ(body["entries"].toArray().first().toObject(),
              (QJsonObject{{"foodId", "r3"}, {"mealType", "lunch"}, {"amountG", 1235}}));
    EXPECT_TRUE(list.errorLabel()->isHidden());
}
