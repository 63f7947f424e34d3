/*
 * Checks what the sheet section shows for a given store: its content, status line, actions,
 * labels, link and banner. The fixture puts JSON on the fake status route, refreshes the store
 * from it, and has derive() compute the fields from the store, an origin and a fixed time, with no
 * model object. The last test builds a model on a hand-driven scheduler, so that a banner's
 * seconds pass without real waiting.
 */
#include "sheets/MentorSheetSectionModel.h"

#include "platform/Clock.h"
#include "sheets/SheetTestData.h"
#include "support/Await.h"
#include "support/BackendFixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Model = MentorSheetSectionModel;
using Banner = MentorSheetStore::SyncBanner;

const QUrl sheetsOrigin(QStringLiteral("https://sheets.example"));
// Fixed, so the day labels do not depend on when the tests run: a sync on 6 March is "Yesterday"
// seen from here.
const QDateTime now(QDate(2026, 3, 7), QTime(18, 0), Qt::UTC);

struct SectionFixture : ::testing::Test, BackendFixture {
    ManualClock clock{now};
    MentorSheetStore store{&api, nullptr};

    SectionFixture() { signIn(); }
    // Awaits the refresh, so a fields() call right after it already sees the new status.
    void status(const std::string& json) {
        backend.on("GET", "/api/google/status", FakeBackend::Response::json(200, json));
        await(store.refreshStatus());
    }
    Model::Fields fields() const { return Model::derive(store, sheetsOrigin, now); }
};

} // namespace

TEST_F(SectionFixture, ContentFollowsTheStatus) {
    // Nothing has been read yet, which counts as loading; a first read that fails turns it into
    // loadFailed.
    EXPECT_EQ(fields().content, Model::Content::loading);
    backend.on("GET", "/api/google/status", FakeBackend::Response::json(500, "{}"));
    await(store.refreshStatus());
    EXPECT_EQ(fields().content, Model::Content::loadFailed);

    // The connection is tested first, whatever the file says.
    status(R"j({"connected":false,"hasFile":true})j");
    EXPECT_EQ(fields().content, Model::Content::notConnected);
    status(R"j({"connected":true,"hasFile":false,"scopeMigrationRequired":true})j");
    EXPECT_EQ(fields().content, Model::Content::pick);
    EXPECT_TRUE(fields().scopeBanner);

    // The status word is matched with its case. "Active" is therefore an unknown one: it gets a
    // dash in a muted tone but keeps the sync row.
    const std::tuple<const char*, QString, Model::Tone, Model::Actions> statuses[] = {
        {"pending", "Waiting for setup", Model::Tone::mute, Model::Actions::confirmSetup},
        {"active", "Syncing nightly", Model::Tone::good, Model::Actions::syncRow},
        {"paused", "Sync paused \u2014 your sheet layout may have changed", Model::Tone::warn,
         Model::Actions::syncRow},
        {"revoked", "Google access revoked. Reconnect to resume sync.", Model::Tone::bad,
         Model::Actions::reconnect},
        {"error", "Last sync failed. We'll retry tonight.", Model::Tone::bad,
         Model::Actions::syncRow},
        {"Active", "\u2014", Model::Tone::mute, Model::Actions::syncRow},
    };
    for (const auto& [sync, text, tone, actions] : statuses) {
        // The JSON names no file, which is why the name is expected to be a dash in each row.
        status(std::string(R"j({"connected":true,"hasFile":true,"spreadsheetId":"abc123",)j") +
               R"j("lastErrorMsg":"","syncStatus":")j" + sync + "\"}");
        const Model::Fields shown = fields();
        EXPECT_EQ(shown.content, Model::Content::linked) << sync;
        EXPECT_EQ(shown.statusText, text) << sync;
        EXPECT_EQ(shown.statusTone, tone) << sync;
        EXPECT_EQ(shown.actions, actions) << sync;
        EXPECT_EQ(shown.fileName, QStringLiteral("\u2014")) << sync;
        EXPECT_FALSE(shown.errorDetail) << sync; // an empty message shows nothing
        EXPECT_EQ(shown.openURL,
                  QUrl(QStringLiteral("https://sheets.example/spreadsheets/d/abc123/edit")));
    }
    // This status has a message but no spreadsheet id, so the error detail appears and the link
    // goes away.
    status(R"j({"connected":true,"hasFile":true,"syncStatus":"error","lastErrorMsg":"#REF!",)j"
           R"j("lastSyncAt":"2026-03-06T10:00:00.000Z"})j");
    EXPECT_EQ(fields().errorDetail, QStringLiteral("#REF!"));
    EXPECT_EQ(fields().lastSyncLabel, QStringLiteral("Yesterday"));
    EXPECT_FALSE(fields().openURL);
    // A date without a time of day is not taken as a time stamp, so there is no label at all.
    status(
        R"j({"connected":true,"hasFile":true,"syncStatus":"active","lastSyncAt":"2026-03-06"})j");
    EXPECT_FALSE(fields().lastSyncLabel);
}

TEST(MentorSheetSectionModelTest, TheSpreadsheetIdIsOneEncodedSegment) {
    // Slashes, question marks, equals signs and hashes in the id are escaped, so
    // "../../evil?x=1#y" stays a single path segment and cannot add a query or leave the
    // /spreadsheets/d/ path.
    const std::pair<const char*, const char*> cases[] = {
        {"abc123", "https://sheets.example/spreadsheets/d/abc123/edit"},
        {"../../evil?x=1#y",
         "https://sheets.example/spreadsheets/d/..%2F..%2Fevil%3Fx%3D1%23y/edit"},
        {"a b", "https://sheets.example/spreadsheets/d/a%20b/edit"},
    };
    for (const auto& [id, address] : cases) {
        const auto url = Model::sheetAddress(sheetsOrigin, QString::fromUtf8(id));
        ASSERT_TRUE(url) << id;
        // FullyEncoded keeps the escapes in the text; the default form of toString() would show
        // "%20" as a space.
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(address)) << id;
        EXPECT_EQ(url->host(), QStringLiteral("sheets.example"));
    }
    // No address without an id, and none for an origin that is not https.
    EXPECT_FALSE(Model::sheetAddress(sheetsOrigin, QString()));
    EXPECT_FALSE(Model::sheetAddress(QUrl(QStringLiteral("http://sheets.example")), "abc"));
}

TEST_F(SectionFixture, BannersGoAfterThreeSecondsOnlyIfStillTheSame) {
    status(linkedStatus);
    Model model(&store, &clock, sheetsOrigin);
    ManualScheduler scheduler(clock);
    // Set before the first banner, so the times below are counted by advance() alone.
    model.setScheduler(&scheduler);
    store.setSyncBanner(Banner{Banner::Kind::success, 0});
    EXPECT_EQ(model.fields().banner->text, QStringLiteral("Synced \u2014 0 row(s) updated."));
    // "row(s)" whatever the count, one included.
    store.setSyncBanner(Banner{Banner::Kind::success, 1});
    EXPECT_EQ(model.fields().banner->text, QStringLiteral("Synced \u2014 1 row(s) updated."));
    store.setSyncBanner(Banner{Banner::Kind::success, 12});
    EXPECT_EQ(model.fields().banner->text, QStringLiteral("Synced \u2014 12 row(s) updated."));
    // Starts a new banner, of whose three seconds the next line uses up half.
    store.setSyncBanner(Banner{Banner::Kind::success, 0});
    scheduler.advance(1500);
    // Another banner replaces it: it stays its own three seconds, not what
    // was left of the first one's.
    store.setSyncBanner(Banner{Banner::Kind::network, 0});
    // Stops one millisecond short of the second banner's end. The first banner's end, 1500 ms from
    // here, falls within this span and must leave the network banner alone.
    scheduler.advance(Model::bannerSeconds * 1000 - 1);
    EXPECT_EQ(store.syncBanner(), (Banner{Banner::Kind::network, 0}));
    scheduler.advance(1);
    EXPECT_FALSE(store.syncBanner());

    // "Paused" stays until the store replaces it.
    store.setSyncBanner(Banner{Banner::Kind::paused, 0});
    // Runs past the point where a success or network banner would have gone.
    scheduler.advance(Model::bannerSeconds * 1000 + 300);
    EXPECT_EQ(store.syncBanner(), (Banner{Banner::Kind::paused, 0}));

    // Removal asks first; Cancel calls nothing.
    model.requestRemove();
    EXPECT_TRUE(model.confirmRemove());
    model.answerRemove(false);
    EXPECT_FALSE(model.confirmRemove());
    EXPECT_FALSE(store.isRemoving());
}
