/*
 * Checks the card that offers macro targets taken from a spreadsheet: the derived texts, the
 * confirm and reject requests, and pictures. The suggestion() fixture feeds each test with
 * fractional figures, so rounding shows in the texts and in the request body alike. The card takes
 * ownership of its model, which reports an answered suggestion through the setOnResolved callback.
 * Requests finish asynchronously, so the round-trip test polls that counter or the error label
 * before it looks at results.
 */
#include "day/views/TargetSuggestionCard.h"

#include "day/TargetSuggestionCardModel.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/Snapshot.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The figures sit on either side of a rounding step: 180.5 becomes 181, 249.4 becomes 249 and
// 2300.5 becomes 2301. Passing false leaves currentTargets unset, which selects the "no targets"
// notice.
DayPendingTargetSuggestion suggestion(bool withCurrent = true) {
    DayPendingTargetSuggestion s;
    s.proteinG = 180.5;
    s.carbsG = 249.4;
    s.fatG = 70;
    s.kcal = 2300.5;
    s.setOnDate = QStringLiteral("2025-03-07");
    s.suggestionKey = QStringLiteral("k1");
    if (withCurrent)
        s.currentTargets = DaySuggestionCurrentTargets{150.4, 200, 60.5, 2000};
    return s;
}

} // namespace

TEST(TargetSuggestionCardTest, Texts) {
    const auto fields = TargetSuggestionCardModel::derive(suggestion(), false, std::nullopt);
    EXPECT_EQ(fields.suggestionLine,
              QStringLiteral("Spreadsheet targets: P 181g \u00b7 C 249g \u00b7 F 70g (2301 kcal)"));
    EXPECT_EQ(fields.dateLine, QStringLiteral("Set on 07.03.2025"));
    EXPECT_EQ(fields.replaceNotice,
              QStringLiteral("This will replace your current P150 \u00b7 C200 \u00b7 F61."));
    EXPECT_EQ(
        TargetSuggestionCardModel::derive(suggestion(false), false, std::nullopt).replaceNotice,
        QStringLiteral("You have no targets set right now."));
    // The doubled dash still reads as a date because the empty part between the dashes does not
    // count. Text without three parts comes back unchanged instead of blank.
    const std::pair<const char*, const char*> dates[] = {{"2025-03-07", "07.03.2025"},
                                                         {"2025--03-07", "07.03.2025"},
                                                         {"2025-03", "2025-03"},
                                                         {"soon", "soon"}};
    for (const auto& [key, shown] : dates)
        EXPECT_EQ(TargetSuggestionCardModel::dayMonthYear(QString::fromUtf8(key)),
                  QString::fromUtf8(shown));
    // Halves round away from zero, so -0.5 gives -1. A figure far beyond the integer range shows a
    // dash, not a number.
    EXPECT_EQ(TargetSuggestionCardModel::whole(-0.5), QStringLiteral("-1"));
    EXPECT_EQ(TargetSuggestionCardModel::whole(1e300), QStringLiteral("\u2014"));
}

TEST(TargetSuggestionCardTest, ConfirmAndRejectThroughTheCard) {
    BackendFixture world;
    world.signIn();
    int resolved = 0;
    auto model = std::make_unique<TargetSuggestionCardModel>(&world.api, suggestion());
    // Set before the model moves into the card, because the test's own pointer is empty
    // afterwards.
    model->setOnResolved([&] { ++resolved; });
    TargetSuggestionCard card(std::move(model));
    card.resize(420, card.sizeHint().height());
    card.show();

    // A failure shows words for the user, never the backend's body.
    world.backend.on("POST", "/api/sync/target-suggestion/confirm",
                     FakeBackend::Response::json(500, R"j({"error":"db exploded at row 7"})j"));
    card.confirmButton()->click();
    // Checked without waiting: the click itself must disable the button, before any answer can
    // arrive.
    EXPECT_FALSE(card.confirmButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return card.errorLabel()->isVisible(); }));
    EXPECT_FALSE(card.errorLabel()->text().contains(QStringLiteral("exploded")));
    EXPECT_FALSE(card.errorLabel()->text().isEmpty());
    EXPECT_TRUE(card.confirmButton()->isEnabled());
    EXPECT_TRUE(card.rejectButton()->isEnabled());
    EXPECT_EQ(resolved, 0);

    // Answering the same route again replaces the 500, so the retry succeeds. An empty body with
    // status 200 is enough.
    world.backend.on("POST", "/api/sync/target-suggestion/confirm",
                     FakeBackend::Response::json(200, ""));
    card.confirmButton()->click();
    EXPECT_FALSE(card.errorLabel()->isVisible()); // cleared while the request runs
    ASSERT_TRUE(waitUntil([&] { return resolved == 1; }));
    const auto body = QJsonDocument::fromJson(world.backend.requests().back().bodyBytes()).object();
    // The targets set are the figures the card showed and the user confirmed.
    EXPECT_EQ(body, (QJsonObject{{"proteinG", 181},
                                 {"carbsG", 249},
                                 {"fatG", 70},
                                 {"kcal", 2301},
                                 {"setOnDate", "2025-03-07"},
                                 {"suggestionKey", "k1"}}));

    world.backend.on("POST", "/api/sync/target-suggestion/reject",
                     FakeBackend::Response::json(200, ""));
    // The same card is reused, so the count goes from 1 to 2. A rejection names the suggestion by
    // its key and sends no figures.
    card.rejectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return resolved == 2; }));
    EXPECT_EQ(QJsonDocument::fromJson(world.backend.requests().back().bodyBytes()).object(),
              (QJsonObject{{"suggestionKey", "k1"}}));
}

TEST(TargetSuggestionCardTest, Snapshot) {
    BackendFixture world;
    renderBoth(QStringLiteral("TargetSuggestionCard"), 420, [&] {
        return new TargetSuggestionCard(
            std::make_unique<TargetSuggestionCardModel>(&world.api, suggestion()));
    });
}
