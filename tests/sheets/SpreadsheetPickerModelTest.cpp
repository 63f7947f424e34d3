/*
 * Drives the picker model against a fake Drive server and a clock that stands still. A test sets
 * the server's answer, starts a load with shown(), setSearch() or retry(), and then waits, since
 * answers arrive through the event loop. Setting an answer again for the same path replaces the
 * one before, which is how a test moves from one situation to the next. The number of requests the
 * server has seen shows whether a search was sent, held back or merged.
 */
#include "sheets/SpreadsheetPickerModel.h"

#include "platform/Clock.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/Gate.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Phase = SpreadsheetPickerModel::Phase;

// The first file was changed on the fixture clock's day, so its label is "Today"; the second has
// no time and must get no label.
const std::string twoFiles = R"j({"files":[
  {"id":"a","name":"Coach log","modifiedTime":"2026-03-07T08:00:00Z"},
  {"id":"b","name":"Old sheet"}]})j";

// The model is built from the server's address, the network manager and the clock, so it has to
// stay the last member: it is built after them and destroyed before them.
struct PickerFixture : ::testing::Test {
    FakeBackend drive;
    QNetworkAccessManager network;
    ManualClock clock{QDateTime(QDate(2026, 3, 7), QTime(18, 0), Qt::UTC)};
    SpreadsheetPickerModel model{GoogleDriveClient(&network, drive.baseUrl()), &clock,
                                 QStringLiteral("drive-token")};

    // The search text of each recorded request. The result of find() is used directly, so every
    // request on record must carry a q parameter.
    std::vector<std::string> searches() const {
        std::vector<std::string> qs;
        for (const auto& request : drive.requests())
            qs.push_back(request.query.find("q")->second);
        return qs;
    }
};

} // namespace

TEST_F(PickerFixture, ListsPicksAndShowsEmptyStates) {
    drive.on("GET", GoogleDriveClient::filesPath, FakeBackend::Response::json(200, twoFiles));
    // The model already says loading before shown() starts the first request, so a view has no
    // empty state to flash.
    EXPECT_EQ(model.fields().phase, Phase::loading);
    model.shown();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::loaded; }));
    const auto fields = model.fields();
    ASSERT_EQ(fields.rows.size(), 2);
    EXPECT_EQ(fields.rows[0].modifiedLabel, QStringLiteral("Today"));
    EXPECT_FALSE(fields.rows[1].modifiedLabel);
    EXPECT_TRUE(fields.showsSearch);
    QSignalSpy picked(&model, &SpreadsheetPickerModel::picked);
    model.pick(QStringLiteral("b"));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(1).toString(), QStringLiteral("Old sheet"));

    drive.on("GET", GoogleDriveClient::filesPath,
             FakeBackend::Response::json(200, R"j({"files":[]})j"));
    // The spaces come back in the empty text below, which quotes the search as it was typed.
    model.setSearch(QStringLiteral("  nope "));
    ASSERT_TRUE(waitUntil([&] { return model.files().isEmpty(); }));
    EXPECT_EQ(model.fields().emptyText, QStringLiteral("No spreadsheets match \"  nope \"."));
    model.setSearch(QStringLiteral(" \t "));
    // The third request after shown() and "nope": a search of blanks still fetches the list, and
    // its empty text is the one for no search at all.
    ASSERT_TRUE(waitUntil([&] { return drive.requestCount() == 3; }));
    // The server counts a request before it has answered it, so the model needs a moment more to
    // take in the reply.
    QTest::qWait(100);
    EXPECT_EQ(model.fields().emptyText, QStringLiteral("No spreadsheets in your Drive yet."));
}

TEST_F(PickerFixture, TypingWaitsAndCancelsTheSearchBefore) {
    drive.on("GET", GoogleDriveClient::filesPath, FakeBackend::Response::json(200, twoFiles));
    model.shown();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::loaded; }));
    // Starts the count from zero, so that the numbers below leave out the first load.
    drive.forgetRequests();
    // Keystrokes closer than the delay give one request with the last text.
    for (const char* text : {"C", "Co", "Coa"})
        model.setSearch(QString::fromUtf8(text));
    // setSearch() only starts the delay; nothing has gone out yet.
    EXPECT_EQ(drive.requestCount(), 0u);
    ASSERT_TRUE(waitUntil([&] { return drive.requestCount() == 1; }));
    // Waits longer than one full delay, so a second request from the earlier keystrokes would have
    // shown up by now.
    QTest::qWait(SpreadsheetPickerModel::searchDelayMs + 200);
    ASSERT_EQ(searches().size(), 1u);
    EXPECT_NE(searches()[0].find("\"Coa\""), std::string::npos);

    // A search still running when the text changes is dropped: its answer
    // never shows, and the failure it ends in changes nothing.
    Gate gate;
    // The handler blocks on the server's side while the test goes on, which keeps the "slow"
    // search in flight for as long as the gate is shut.
    drive.on("GET", GoogleDriveClient::filesPath, [&](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, R"j({"files":[]})j");
    });
    model.setSearch(QStringLiteral("slow"));
    ASSERT_TRUE(waitUntil([&] { return drive.requestCount() == 2; }));
    // Changes the text while request 2 is still held; the list must stay as it was, loaded with
    // two files.
    model.setSearch(QStringLiteral("slo"));
    QTest::qWait(50);
    EXPECT_EQ(model.phase(), Phase::loaded);
    EXPECT_EQ(model.files().size(), 2);
    gate.open();
    // Has to be in place before the delayed "slo" request arrives, or that search would get the
    // empty list too.
    drive.on("GET", GoogleDriveClient::filesPath, FakeBackend::Response::json(200, twoFiles));
    ASSERT_TRUE(waitUntil([&] { return drive.requestCount() == 3; }));
    // Leaves time for both answers to be handled. A size of 0 would mean the dropped search had
    // got through.
    QTest::qWait(200);
    EXPECT_EQ(model.files().size(), 2);
}

TEST_F(PickerFixture, FailuresEmptyTheListAndRetryKeepsTheToken) {
    // 401 and 403 both ask the user to reconnect; 500 is reported as a connection problem.
    const std::pair<int, QString> cases[] = {
        {401, QStringLiteral("Google access expired. Close this sheet and reconnect.")},
        {403, QStringLiteral("Google access expired. Close this sheet and reconnect.")},
        {500, QStringLiteral("Couldn't reach Google Drive. Check your connection and try again.")},
    };
    // Begins with two files, so that the empty list checked below must come from the failure.
    drive.on("GET", GoogleDriveClient::filesPath, FakeBackend::Response::json(200, twoFiles));
    model.shown();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::loaded; }));
    for (const auto& [status, message] : cases) {
        drive.on("GET", GoogleDriveClient::filesPath, FakeBackend::Response::json(status, "{}"));
        model.retry();
        ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::failed; }));
        EXPECT_EQ(model.fields().failureMessage, message);
        EXPECT_TRUE(model.files().isEmpty());
        EXPECT_FALSE(model.fields().showsSearch);
        EXPECT_EQ(drive.requests().back().header("authorization"), "Bearer drive-token");
        // Loads the list again before the next case; otherwise the wait for the failed phase could
        // be met by the failure before it.
        drive.on("GET", GoogleDriveClient::filesPath, FakeBackend::Response::json(200, twoFiles));
        model.retry();
        ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::loaded; }));
    }
}
