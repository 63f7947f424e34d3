/*
 * Checks the row that adds foods to a meal: a click opens a sheet, foods are selected there, and
 * closing the sheet sends them in one request. The row widget is short-lived, while its model
 * comes from the fixture's FoodScreens and is shared by rows with the same date and meal, so a
 * running add or a failure outlasts the widget. Several tests hold the backend's answer behind a
 * Gate to look at the busy state, and open it before they wait for the end.
 */
#include "food/views/InlineAddFoodRow.h"

#include "food/FoodScreens.h"
#include "food/FoodWorld.h"
#include "food/views/ManualAddSheet.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/Gate.h"
#include "support/LogCapture.h"
#include "support/Snapshot.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The haptics of the row itself (the sheet plays its own when a food is chosen).
QStringList impacts() {
    // filter() keeps the recorded entries that contain the text, in the order they were played.
    return Haptics::recorded().filter(QStringLiteral("impact."));
}

// Comparing parsed objects leaves key order and spacing out of it, while the order of the entries
// array still counts. Bytes that are not a JSON object give an empty object.
QJsonObject bodyOf(const FakeBackend::Request& request) {
    return QJsonDocument::fromJson(request.bodyBytes()).object();
}

// FoodWorld is a base class, so its members exist before screens, which keeps their addresses, and
// are destroyed after it.
class InlineAddFoodRowTest : public ::testing::Test, public FoodWorld {
protected:
    // The recording is static and would otherwise carry over from earlier tests in the same
    // process.
    void SetUp() override { Haptics::clearRecorded(); }

    // The date and meal are the same on each call, so a second row made in one test finds the
    // model that the first one used.
    std::unique_ptr<InlineAddFoodRow> makeRow() {
        auto row = std::make_unique<InlineAddFoodRow>(
            InlineAddFoodRow::Fields{QStringLiteral("2026-03-02"), QStringLiteral("Brunch")},
            InlineAddFoodRow::Services{&screens, nullptr});
        // The connection ends with the row, so an add that finishes after the row is gone does not
        // raise the count this way.
        QObject::connect(row.get(), &InlineAddFoodRow::committed, [this] { ++committed; });
        row->resize(360, 60);
        return row;
    }

    // Opens the sheet from the row, selects the given foods and closes it.
    void addThroughSheet(InlineAddFoodRow& row, const QStringList& ids) {
        // The assertions return only from this helper, so after a failure here the calling test
        // still runs on.
        QTest::mouseClick(row.button(), Qt::LeftButton);
        ASSERT_TRUE(row.sheet());
        auto* sheet = row.sheet()->findChild<ManualAddSheet*>();
        ASSERT_TRUE(sheet);
        for (const QString& id : ids)
            sheet->model()->toggleSelection(id, id.toUpper());
        // Closing is what sends the foods: the row takes the selection even though the dialog ends
        // with reject(), and no accept is needed.
        row.sheet()->reject();
    }

    FoodScreens screens{{&api, &foods, &scheduler}};
    int committed = 0;
};

// Goes through an empty close first and a real add second, so the single request found at the end
// counts for both.
TEST_F(InlineAddFoodRowTest, ClosingTheSheetSendsOneRequestAndCommitsOnce) {
    // Holds the answer back, which keeps the row busy for as long as the checks on "Adding" need.
    Gate slow;
    backend.on("POST", "/api/tools/add-meal-entries", [&](const FakeBackend::Request&) {
        slow.wait();
        return FakeBackend::Response::json(200, addedJson);
    });
    auto row = makeRow();
    EXPECT_EQ(row->button()->accessibleName(), QStringLiteral("Add a food"));

    // Nothing selected: nothing sent, the row as it was.
    QTest::mouseClick(row->button(), Qt::LeftButton);
    ASSERT_TRUE(row->sheet());
    row->sheet()->reject();
    // Gives queued work a chance to run, so a request started by mistake would show in the busy
    // check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->model()->busy());

    addThroughSheet(*row, {QStringLiteral("food-oats"), QStringLiteral("food-milk")});
    EXPECT_TRUE(row->model()->busy());
    EXPECT_EQ(row->button()->accessibleName(), QStringLiteral("Adding"));
    EXPECT_FALSE(row->button()->isEnabled());
    // Has to come before the wait: with the gate shut the handler never returns and the row stays
    // busy.
    slow.open();
    ASSERT_TRUE(waitUntil([&] { return !row->model()->busy(); }));

    const auto sent = requestsTo("/api/tools/add-meal-entries");
    // One request for two foods, and none from the sheet that was closed with nothing selected.
    ASSERT_EQ(sent.size(), 1u);
    // The meal type goes as the card gave it.
    EXPECT_EQ(bodyOf(sent[0]),
              (QJsonObject{
                  {QStringLiteral("entries"),
                   QJsonArray{QJsonObject{{QStringLiteral("foodId"), QStringLiteral("food-oats")},
                                          {QStringLiteral("mealType"), QStringLiteral("Brunch")}},
                              QJsonObject{{QStringLiteral("foodId"), QStringLiteral("food-milk")},
                                          {QStringLiteral("mealType"), QStringLiteral("Brunch")}}}},
                  {QStringLiteral("date"), QStringLiteral("2026-03-02")}}));
    EXPECT_EQ(committed, 1);
    // A single light impact marks the successful add; the failure test checks that a failed one
    // plays none.
    EXPECT_EQ(impacts(), QStringList{QStringLiteral("impact.light")});
    // The day screens refetch.
    EXPECT_TRUE(waitUntil([&] { return mutations.tick() == 1; }));
    EXPECT_TRUE(row->button()->isEnabled());
    EXPECT_FALSE(row->failureLine()->isVisible());
}

// A refusal that arrives with status 200 and a plain server error must look the same to the user:
// the same line of text, no commit and no haptic.
TEST_F(InlineAddFoodRowTest, AFailedAddSaysSoKeepsTheFoodsAndResendsThem) {
    const QList<FakeBackend::Response> failures = {
        FakeBackend::Response::json(200, R"({"error":"unknown_food"})"),
        FakeBackend::Response::json(500, R"({"error":"boom"})"),
    };
    for (const FakeBackend::Response& failure : failures) {
        SCOPED_TRACE(failure.status);
        backend.on("POST", "/api/tools/add-meal-entries", failure);
        // Each pass starts from zero, so the wait for committed == 1 below belongs to this pass
        // alone.
        committed = 0;
        Haptics::clearRecorded();
        auto row = makeRow();
        // isVisible() is true only when the parent window is shown as well, so the row has to be
        // on screen for the checks on the failure line.
        row->show();
        addThroughSheet(*row, {QStringLiteral("food-oats")});
        ASSERT_TRUE(waitUntil([&] { return !row->model()->busy(); }));
        EXPECT_TRUE(row->failureLine()->isVisible());
        EXPECT_EQ(row->failureLine()->text(),
                  QStringLiteral("Could not add these foods. Try again."));
        EXPECT_EQ(committed, 0);
        EXPECT_TRUE(impacts().isEmpty());

        // A click resends the same body; a success clears the line.
        backend.on("POST", "/api/tools/add-meal-entries",
                   FakeBackend::Response::json(200, addedJson));
        QTest::mouseClick(row->failureLine(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return committed == 1; }));
        const auto sent = requestsTo("/api/tools/add-meal-entries");
        // Requests add up over the passes: two after the first, the failed one and its repeat, and
        // four after the second. That is why the count is a lower bound and only the last two
        // bodies are compared.
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(bodyOf(sent[sent.size() - 1]), bodyOf(sent[sent.size() - 2]));
        EXPECT_FALSE(row->failureLine()->isVisible());
        // The same meal's row in the next test starts clean.
        screens.addFoodRow(QStringLiteral("2026-03-02"), QStringLiteral("Brunch"))->sheetOpened();
    }

    // Opening the sheet drops a failure shown so far.
    backend.on("POST", "/api/tools/add-meal-entries",
               FakeBackend::Response::json(200, R"({"error":"unknown_food"})"));
    auto row = makeRow();
    // This row is never shown, so the checks below read the model's error text, not the visibility
    // of the line.
    addThroughSheet(*row, {QStringLiteral("food-oats")});
    ASSERT_TRUE(waitUntil([&] { return row->model()->errorText().has_value(); }));
    QTest::mouseClick(row->button(), Qt::LeftButton);
    // Checked with the sheet still open: opening it is enough to clear the error, before anything
    // is selected.
    EXPECT_FALSE(row->model()->errorText());
    row->sheet()->reject();
}

// The refusal's text is the backend's own: the log shows it with its
// secrets hidden and cut short.
TEST_F(InlineAddFoodRowTest, ARefusalIsLoggedWithItsSecretsHidden) {
    // A bearer token followed by 20000 filler characters lets one answer check both the hiding and
    // the cutting.
    const std::string body =
        QJsonDocument(
            QJsonObject{{"error", QStringLiteral("Bearer sk-live-4242 ") + QString(20000, u'x')}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    backend.on("POST", "/api/tools/add-meal-entries", FakeBackend::Response::json(200, body));
    // In place before the add starts, so the line written at the refusal is captured.
    LogCapture log;
    auto row = makeRow();
    row->show();
    addThroughSheet(*row, {QStringLiteral("food-oats")});
    ASSERT_TRUE(waitUntil([&] { return row->model()->errorText().has_value(); }));
    const QStringList lines = log.texts(QStringLiteral("com.kolvane.app.InlineAddFoodRow"));
    // Exactly one line: the refusal must not be logged again elsewhere under the same category.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("add refused: \"Bearer <redacted> xxx")))
        << lines[0].left(200).toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("sk-live")));
    // Far below the 20000 characters received, with room for the prefix and whatever marks the
    // cut.
    EXPECT_LT(lines[0].size(), 1200);
}

// The answer belongs to the model and not to the widget that started the add, so it must reach
// whichever row is there when it comes.
TEST_F(InlineAddFoodRowTest, ARowRebuiltWhileItsAddRunsStillCommitsAndShowsTheEnd) {
    Gate slow;
    backend.on("POST", "/api/tools/add-meal-entries", [&](const FakeBackend::Request&) {
        slow.wait();
        return FakeBackend::Response::json(200, R"({"error":"unknown_food"})");
    });
    auto row = makeRow();
    addThroughSheet(*row, {QStringLiteral("food-oats")});
    // The request must have reached the backend before the row is destroyed; otherwise the test
    // might remove the row before the add is really under way.
    ASSERT_TRUE(backend.waitForRequests(1));
    row.reset(); // the card is rebuilt for a day change
    auto rebuilt = makeRow();
    // The new row reads "Adding" at once, from the model it shares with the old one.
    EXPECT_EQ(rebuilt->button()->accessibleName(), QStringLiteral("Adding"));
    slow.open();
    ASSERT_TRUE(waitUntil([&] { return !rebuilt->model()->busy(); }));
    // The failure reaches the new row.
    EXPECT_FALSE(rebuilt->failureLine()->isHidden());

    // And a success started by the old row still calls back once.
    backend.on("POST", "/api/tools/add-meal-entries", FakeBackend::Response::json(200, addedJson));
    // The callback goes to the model directly, so it does not depend on the row's signal, whose
    // connection ends with the reset on the next line. The count is still 0 here because the first
    // add failed.
    rebuilt->model()->retry([this] { ++committed; });
    rebuilt.reset();
    ASSERT_TRUE(waitUntil([&] { return committed == 1; }));
}

// One row passes through idle, adding and failed, and is drawn in both colour schemes at each
// stage. expectShows also checks that the expected texts are there.
TEST_F(InlineAddFoodRowTest, Snapshots) {
    Gate slow;
    backend.on("POST", "/api/tools/add-meal-entries", [&](const FakeBackend::Request&) {
        slow.wait();
        return FakeBackend::Response::json(500, "{}");
    });
    auto row = makeRow();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        expectShows(Snapshot::render(row.get(), {360, 40}, scheme, "InlineAddFoodRow-idle"),
                    row.get(), {QStringLiteral("Add a food")}, "InlineAddFoodRow-idle");
    // The gate is still shut, so the row stays on "Adding" for both renders.
    addThroughSheet(*row, {QStringLiteral("food-oats")});
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        expectShows(Snapshot::render(row.get(), {360, 40}, scheme, "InlineAddFoodRow-adding"),
                    row.get(), {QStringLiteral("Adding")}, "InlineAddFoodRow-adding");
    slow.open();
    ASSERT_TRUE(waitUntil([&] { return !row->model()->busy(); }));
    // Drawn 60 high and not 40, since the failure line now stands in the row together with the
    // button.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        expectShows(Snapshot::render(row.get(), {360, 60}, scheme, "InlineAddFoodRow-failed"),
                    row.get(), {InlineAddFoodRowModel::addFailed, QStringLiteral("Add a food")},
                    "InlineAddFoodRow-failed");
}

} // namespace
