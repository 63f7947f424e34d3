/*
 * Drives the store behind the mentor sheet through its whole life: connecting Google, picking a
 * file, reviewing and activating the mapping, syncing and removing. The fixture joins a real store
 * and session to a fake backend, and the tests judge the store by its state, its signals and the
 * requests it sent. Many cases concern order: one connection attempt at a time, a status read
 * after an action, and late answers that must not touch a newer review. Gates hold a backend
 * answer back so that a cancel can fall between request and answer.
 */
#include "sheets/MentorSheetStore.h"

#include "platform/URLOpener.h"
#include "platform/WebAuthenticationSession.h"
#include "sheets/SheetTestData.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/Gate.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Json = FakeBackend::Response;
using Banner = MentorSheetStore::SyncBanner;
using State = MentorSheetStore::MappingState;

// Reports each page as opened, so an attempt goes on waiting until the test delivers a link or
// cancels it.
struct NullOpener : URLOpener {
    QList<QUrl> opened;
    bool open(const QUrl& url) override {
        opened << url;
        return true;
    }
};

struct StoreFixture : ::testing::Test, BackendFixture {
    // Declared before the session and the store, which keep pointers to what stands above them and
    // are destroyed first.
    NullOpener opener;
    WebAuthenticationSession session{&opener};
    MentorSheetStore store{&api, &session};

    StoreFixture() {
        signIn();
        // Without a delay the review is already open when confirmFile() ends, as the pick test
        // expects.
        store.setReviewDelay(std::chrono::milliseconds(0));
        // The answer of a linked sheet is the default; a test that needs another one registers the
        // route again.
        backend.on("GET", "/api/google/status", Json::json(200, linkedStatus));
    }
    // Counts since the start of the test or the last forgetRequests(), whichever came later.
    std::size_t count(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& request : backend.requests())
            n += request.path == path;
        return n;
    }
    // The last matching request wins. The object is empty when there was none, so a check that a
    // key is absent does not prove a request was sent.
    QJsonObject lastBody(const std::string& path) const {
        QJsonObject body;
        for (const auto& request : backend.requests())
            if (request.path == path)
                body = QJsonDocument::fromJson(request.bodyBytes()).object();
        return body;
    }
    // Opens a review and waits for its analysis.
    void openReview(const std::string& answer = analysis()) {
        backend.on("POST", "/api/tools/analyze-sheet", Json::json(200, answer));
        store.startMapping(MappingSession::Source::manual);
        ASSERT_TRUE(waitUntil([&] { return store.mappingState().kind == State::Kind::loaded; }));
    }
    // Refers into the store's state and needs a loaded review. Take a copy to compare with or to
    // edit, as the tests do with `before` and `copy`.
    const SheetMapping& mapping() const { return *store.mappingState().mapping; }
};

} // namespace

TEST_F(StoreFixture, RefreshNotifiesOnlyOnChangeAndKeepsTheStatusOnFailure) {
    QSignalSpy changed(&store, &MentorSheetStore::statusChanged);
    QSignalSpy refreshing(&store, &MentorSheetStore::refreshingChanged);
    await(store.refreshStatus());
    ASSERT_TRUE(store.status());
    EXPECT_EQ(store.status()->fileName, QStringLiteral("Coach log"));
    await(store.refreshStatus());
    // The second answer equals the first, so it changes the refreshing flag but does not announce
    // a new status.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(refreshing.size(), 4); // on and off, twice
    EXPECT_FALSE(store.isRefreshing());

    // A failed read sets the error text and keeps the last known status; the next good read clears
    // the text.
    backend.on("GET", "/api/google/status", Json::json(401, R"j({"error":"unauthorized"})j"));
    await(store.refreshStatus());
    EXPECT_EQ(store.lastErrorDescription(), QStringLiteral("unauthorized"));
    EXPECT_EQ(store.status()->fileName, QStringLiteral("Coach log"));
    backend.on("GET", "/api/google/status", Json::json(500, "{}"));
    await(store.refreshStatus());
    EXPECT_TRUE(store.lastErrorDescription() &&
                *store.lastErrorDescription() != QLatin1String("unauthorized"));
    backend.on("GET", "/api/google/status", Json::json(200, linkedStatus));
    await(store.refreshStatus());
    EXPECT_FALSE(store.lastErrorDescription());

    // Writes of an equal banner tell nobody.
    QSignalSpy banners(&store, &MentorSheetStore::syncBannerChanged);
    store.setSyncBanner(Banner{Banner::Kind::success, 2});
    store.setSyncBanner(Banner{Banner::Kind::success, 2});
    store.setSyncBanner(Banner{Banner::Kind::success, 3});
    // Three writes, but the second repeats the first: only the first and the third are announced.
    EXPECT_EQ(banners.size(), 2);
}

TEST_F(StoreFixture, ConnectReasonsAndOneAttemptAtATime) {
    using E = MentorSheetStore::ConnectError;
    // Words outside the known ones fall to invalidCallback, and the case counts: "unauthorized"
    // has its own error, "Unauthorized" does not.
    const std::pair<const char*, E> reasons[] = {
        {"unauthorized", E::unauthorized},
        {"network_error", E::network},
        {"session_error", E::network},
        {"session_start_failed", E::network},
        {"invalid_url", E::network},
        {"internal", E::network},
        {"missing_callback", E::invalidCallback},
        {"unknown", E::invalidCallback},
        {"state_invalid", E::invalidCallback},
        {"Unauthorized", E::invalidCallback},
    };
    for (const auto& [reason, error] : reasons)
        EXPECT_EQ(MentorSheetStore::connectErrorFromReason(QString::fromUtf8(reason)), error)
            << reason;

    backend.on("POST", "/api/google/prepare",
               Json::json(200, R"j({"url":"https://accounts.example/consent"})j"));
    // The backend's callback, with the state the latest attempt sent.
    const auto callback = [this](const char* query) {
        // Found anew at each call, because every attempt sends another state and the session
        // refuses a link with an older one.
        std::string state;
        for (const auto& request : backend.requests()) {
            if (request.path == "/api/google/prepare")
                state = request.query.find("state")->second;
        }
        return QUrl(QStringLiteral("kolvane://google?%1&state=%2")
                        .arg(QString::fromUtf8(query), QString::fromStdString(state)));
    };
    OwnedTask first = store.connectGoogle();
    OwnedTask second = store.connectGoogle(); // returns at once
    // The wait for the browser begins only after the prepare answer; cancelling earlier would test
    // another path.
    ASSERT_TRUE(waitUntil([&] { return store.isAwaitingBrowser(); }));
    // One request and one opened page for two calls: the second call neither joined the first nor
    // queued behind it.
    EXPECT_EQ(count("/api/google/prepare"), 1u);
    EXPECT_EQ(opener.opened.size(), 1);
    // A cancelled attempt shows no error and reads no status.
    store.cancelConnect();
    await(std::move(first));
    EXPECT_FALSE(store.isConnecting());
    EXPECT_FALSE(store.connectError());
    EXPECT_EQ(count("/api/google/status"), 0u);

    OwnedTask connected = store.connectGoogle();
    ASSERT_TRUE(waitUntil([&] { return store.isAwaitingBrowser(); }));
    // The link's reason passes through the coordinator as a failure and is then mapped by
    // connectErrorFromReason(), which turns "internal" into network.
    session.deliverCallback(callback("status=error&reason=internal"));
    await(std::move(connected));
    EXPECT_EQ(store.connectError(), E::network);

    OwnedTask third = store.connectGoogle();
    EXPECT_FALSE(store.connectError()); // cleared when an attempt starts
    ASSERT_TRUE(waitUntil([&] { return store.isAwaitingBrowser(); }));
    session.deliverCallback(callback("status=connected"));
    await(std::move(third));
    EXPECT_TRUE(store.status());
    // Of the three attempts only the connected one reads the status; the cancelled and the failed
    // one leave it alone.
    EXPECT_EQ(count("/api/google/status"), 1u);
}

TEST_F(StoreFixture, ACallbackWithoutAStateConnectsAndTheStatusRouteSaysWhatCameOfIt) {
    backend.on("POST", "/api/google/prepare",
               Json::json(200, R"j({"url":"https://accounts.example/consent"})j"));
    // A backend that never echoes the state: its flow ends on this link.
    const QUrl stateless(QStringLiteral("kolvane://google?status=connected"));
    OwnedTask attempt = store.connectGoogle();
    ASSERT_TRUE(waitUntil([&] { return store.isAwaitingBrowser(); }));
    // Refused, it would leave the attempt waiting: end it instead.
    const auto deliver = [this, &stateless] {
        // An accepted link ends the attempt by itself. The cancel keeps a refused one from hanging
        // the await that follows.
        if (!session.deliverCallback(stateless)) {
            ADD_FAILURE() << "the callback without a state was refused";
            session.cancel();
        }
    };
    deliver();
    await(std::move(attempt));
    EXPECT_FALSE(store.isConnecting());
    EXPECT_FALSE(store.connectError());
    ASSERT_TRUE(store.status());
    // The link carried only a word; this value comes from the status route, which the store reads
    // once the attempt has ended.
    EXPECT_TRUE(store.status()->connected);
    EXPECT_EQ(count("/api/google/status"), 1u);

    // A link that only claims so shows what the backend holds.
    backend.on("GET", "/api/google/status",
               Json::json(200, R"j({"connected":false,"hasFile":false})j"));
    OwnedTask claimed = store.connectGoogle();
    ASSERT_TRUE(waitUntil([&] { return store.isAwaitingBrowser(); }));
    deliver();
    await(std::move(claimed));
    ASSERT_TRUE(store.status());
    // The link said connected again, yet the store shows false, because the route's answer has the
    // last word.
    EXPECT_FALSE(store.status()->connected);
}

TEST_F(StoreFixture, PickConfirmsTheFileThenOpensTheReview) {
    backend.on("POST", "/api/google/token", Json::json(200, R"j({"accessToken":"drive-1"})j"));
    backend.on("POST", "/api/google/confirm-file", Json::json(200, ""));
    backend.on("POST", "/api/tools/analyze-sheet", Json::json(200, analysis()));
    QSignalSpy sessions(&store, &MentorSheetStore::spreadsheetListSessionChanged);
    // Fetches a token first and opens the picker only with it, so the session holds the token that
    // the list is read with.
    await(store.beginPick());
    ASSERT_TRUE(store.spreadsheetListSession());
    const QUuid firstId = store.spreadsheetListSession()->id;
    EXPECT_EQ(store.spreadsheetListSession()->accessToken, QStringLiteral("drive-1"));
    await(store.beginPick()); // the picker is open: nothing
    EXPECT_EQ(count("/api/google/token"), 1u);

    // Closes the picker, names the file to the backend, reads the status and then opens the
    // review; the checks below follow these steps.
    await(store.confirmFile(QStringLiteral("file-1"), QStringLiteral("Coach log")));
    EXPECT_FALSE(store.spreadsheetListSession());
    EXPECT_FALSE(store.isPicking());
    EXPECT_EQ(lastBody("/api/google/confirm-file"),
              (QJsonObject{{"fileId", "file-1"}, {"fileName", "Coach log"}}));
    ASSERT_TRUE(store.mappingSession());
    EXPECT_EQ(store.mappingSession()->source, MappingSession::Source::autoAfterPick);
    // The status was read before the review opened.
    EXPECT_EQ(count("/api/google/status"), 1u);
    ASSERT_TRUE(waitUntil([&] { return store.mappingState().kind == State::Kind::loaded; }));
    // The first analysis leaves the key out altogether; a blank hint is not sent as an empty
    // string.
    EXPECT_FALSE(lastBody("/api/tools/analyze-sheet").contains("hint"));

    // Each token opens a fresh picker.
    await(store.beginPick());
    ASSERT_TRUE(store.spreadsheetListSession());
    EXPECT_NE(store.spreadsheetListSession()->id, firstId);
    store.cancelPick();
    EXPECT_FALSE(store.spreadsheetListSession());
    // Noted after the cancel that did close a picker, so that a further cancel can be shown to
    // announce nothing.
    const auto writes = sessions.size();
    store.cancelPick(); // nothing is picking any more
    EXPECT_EQ(sessions.size(), writes);
}

TEST_F(StoreFixture, PickFailures) {
    using E = MentorSheetStore::PickError;
    // Being disconnected arrives as a 200 with a status word, and it alone makes the store read
    // the status again. An empty token is no token and counts as a network error.
    const std::tuple<int, std::string, E, std::size_t> tokens[] = {
        {200, R"j({"status":"not_connected"})j", E::notConnected, 1u},
        {200, R"j({"accessToken":""})j", E::network, 0u},
        {401, R"j({"error":"unauthorized"})j", E::network, 0u},
        {500, "{}", E::network, 0u},
    };
    for (const auto& [status, body, error, refreshes] : tokens) {
        // Makes the count of status reads belong to this row only.
        backend.forgetRequests();
        backend.on("POST", "/api/google/token", Json::json(status, body));
        await(store.beginPick());
        EXPECT_EQ(store.pickError(), error) << body;
        EXPECT_FALSE(store.isPicking()) << body;
        EXPECT_FALSE(store.spreadsheetListSession()) << body;
        EXPECT_EQ(count("/api/google/status"), refreshes) << body;
    }
    // A 401 is reported like a lost connection, other refusals as confirmFailed. Neither opens a
    // review.
    const std::pair<int, E> confirmations[] = {{401, E::network}, {500, E::confirmFailed}};
    for (const auto& [status, error] : confirmations) {
        backend.on("POST", "/api/google/confirm-file", Json::json(status, "{}"));
        await(store.confirmFile(QStringLiteral("f"), QStringLiteral("n")));
        EXPECT_EQ(store.pickError(), error);
        EXPECT_FALSE(store.mappingSession());
    }
}

TEST_F(StoreFixture, LateAnalysesDoNotTouchAnotherReview) {
    Gate gate;
    backend.on("POST", "/api/tools/analyze-sheet", [&](const FakeBackend::Request&) {
        // Holds the answer in the backend while the test goes on, so the cancel below comes before
        // the result.
        gate.wait();
        return Json::json(200, analysis(0.3));
    });
    store.startMapping(MappingSession::Source::manual);
    // The request must have arrived before the cancel, or there would be no late answer to ignore.
    ASSERT_TRUE(waitUntil([&] { return backend.requestCount() >= 1; }));
    store.cancelMapping();
    gate.open();
    // Nothing announces that a result was dropped, so the test leaves time for it to arrive and
    // then looks for its traces.
    QTest::qWait(300);
    EXPECT_EQ(store.mappingState().kind, State::Kind::idle);
    EXPECT_FALSE(store.mappingSession());

    // A result for an earlier review leaves the open one as it is.
    Gate second;
    // The handler and the waiting test both read it, hence atomic.
    std::atomic<int> calls = 0;
    backend.on("POST", "/api/tools/analyze-sheet", [&](const FakeBackend::Request&) {
        // The first review's analysis is held back with 0.3 and the second's answers at once with
        // 0.95, so the results arrive in reverse order and the number tells whose was kept.
        if (++calls == 1) {
            second.wait();
            return Json::json(200, analysis(0.3));
        }
        return Json::json(200, analysis(0.95));
    });
    store.startMapping(MappingSession::Source::manual);
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    store.cancelMapping();
    store.startMapping(MappingSession::Source::manual);
    ASSERT_TRUE(waitUntil([&] { return store.mappingState().kind == State::Kind::loaded; }));
    second.open();
    QTest::qWait(300);
    // 0.3 here would mean that the first review's late result had replaced the open one's.
    EXPECT_DOUBLE_EQ(mapping().confidence.dateColumn, 0.95);
}

TEST_F(StoreFixture, ActivationSendsLabelKeysAndTellsRefusalsApart) {
    // The analysis brings one field of its own, "weight" at index 0, so the custom fields begin at
    // index 1 and one of them can clash with its key.
    openReview(analysis(0.6, R"j([{"key":"weight","label":"Weight","column":"F","type":"number",)j"
                             R"j("required":true,"confidence":0.9}])j"));
    // The review starts blank and asks first about the date column.
    EXPECT_EQ(store.firstSectionNeedingReview(), MentorSheetStore::ReviewSection::dateColumn);
    store.addCustomCheckupField(); // custom_1
    // Set in two steps, as typing does: a key taken from the label too early would stay "s"
    // instead of following the final text.
    store.setCheckupFieldLabel(1, QStringLiteral("S"));
    store.setCheckupFieldLabel(1, QStringLiteral("Sleep (h)"));
    store.addCustomCheckupField(); // custom_2
    store.setCheckupFieldLabel(2, QStringLiteral("Weight"));
    store.addCustomCheckupField(); // custom_3, labelled with punctuation only
    store.setCheckupFieldLabel(3, QStringLiteral("!!!"));
    store.addCustomCheckupField(); // custom_4
    store.setCheckupFieldLabel(4, QStringLiteral("Sleep h"));
    // Keys stay "custom_N" while the review runs.
    EXPECT_EQ(mapping().checkupFields[1].key, QStringLiteral("custom_1"));

    // Only a 400 with exactly this word means low confidence. The same word under a 422, or
    // another word under a 400, is a network error, and the review stays open after each.
    const std::tuple<int, std::string, std::optional<MentorSheetStore::ConfirmMappingError>>
        answers[] = {
            {400, R"j({"error":"low_confidence_critical_field"})j",
             MentorSheetStore::ConfirmMappingError::lowConfidence},
            {422, R"j({"error":"low_confidence_critical_field"})j",
             MentorSheetStore::ConfirmMappingError::network},
            {401, R"j({"error":"unauthorized"})j", MentorSheetStore::ConfirmMappingError::network},
            {400, R"j({"error":"invalid_request"})j",
             MentorSheetStore::ConfirmMappingError::network},
        };
    for (const auto& [status, body, error] : answers) {
        backend.on("POST", "/api/tools/confirm-sheet-mapping", Json::json(status, body));
        await(store.confirmMapping());
        EXPECT_EQ(store.confirmError(), error) << status << body;
        EXPECT_TRUE(store.mappingSession());
        EXPECT_FALSE(store.isConfirmingMapping());
    }
    {
        // The refusal's body is the backend's own: its log line hides the
        // secrets and is cut short.
        LogCapture logs;
        // The body holds a bearer token followed by 20000 characters, to test both the hiding and
        // the cutting of the one log line.
        backend.on("POST", "/api/tools/confirm-sheet-mapping",
                   Json::json(500, R"j({"error":"Bearer sk-live-4242 )j" + std::string(20000, 'x') +
                                       R"j("})j"));
        await(store.confirmMapping());
        const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.MentorSheetStore"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(
            QStringLiteral(R"(confirm-mapping server 500: {"error":"Bearer <redacted> xxx)")))
            << lines[0].left(200).toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("sk-live")));
        EXPECT_LT(lines[0].size(), 1200);
    }
    // Reads the body of the latest refused activation; the keys are made for sending, so a refused
    // request shows them as well as an accepted one.
    const QJsonArray sent = lastBody("/api/tools/confirm-sheet-mapping")["mapping"]
                                .toObject()["checkupFields"]
                                .toArray();
    QStringList keys;
    for (const QJsonValue& field : sent)
        keys << field.toObject()["key"].toString();
    // The label's key, "_2" on a clash; punctuation keeps its key.
    EXPECT_EQ(keys, (QStringList{"weight", "sleep_h", "weight_2", "custom_3", "sleep_h_2"}));
    // The keys went only into the request; the review in the store still has its own.
    EXPECT_EQ(mapping().checkupFields[1].key, QStringLiteral("custom_1"));

    backend.on("POST", "/api/tools/confirm-sheet-mapping", Json::json(200, ""));
    // Forgets the refused tries, so the one status read counted below is that of the accepted
    // activation.
    backend.forgetRequests();
    await(store.confirmMapping());
    // Success closes the review and puts the mapping back to idle, unlike the refusals above.
    EXPECT_FALSE(store.mappingSession());
    EXPECT_EQ(store.mappingState().kind, State::Kind::idle);
    EXPECT_EQ(count("/api/google/status"), 1u);
}

TEST_F(StoreFixture, AnActivationEndingAfterCancelLeavesANewerReviewAlone) {
    // Both endings are tried, as each could do its own harm to the newer review: a success by
    // closing it, a failure by showing its error there.
    for (const int status : {200, 500}) {
        SCOPED_TRACE(status);
        openReview();
        Gate gate;
        backend.on("POST", "/api/tools/confirm-sheet-mapping", [&](const FakeBackend::Request&) {
            gate.wait();
            return Json::json(status, "{}");
        });
        // Opens the gate on every way out of the loop body, a failed ASSERT included, so the
        // handler is not left blocked. It is declared after the gate and therefore runs before the
        // gate is destroyed.
        const std::unique_ptr<Gate, void (*)(Gate*)> release(&gate, [](Gate* g) { g->open(); });
        // Not awaited: the answer is held at the gate, and the test has to cancel and reopen in
        // the meantime.
        store.confirmMapping();
        ASSERT_TRUE(waitUntil([&] { return count("/api/tools/confirm-sheet-mapping") >= 1; }));
        store.cancelMapping();
        openReview();
        const QUuid newer = store.mappingSession()->id;
        gate.open();
        // The flag falls only when the old activation has ended, so from here on its answer has
        // been dealt with.
        ASSERT_TRUE(waitUntil([&] { return !store.isConfirmingMapping(); }));
        QTest::qWait(100);
        ASSERT_TRUE(store.mappingSession());
        EXPECT_EQ(store.mappingSession()->id, newer);
        EXPECT_EQ(store.mappingState().kind, State::Kind::loaded);
        EXPECT_FALSE(store.confirmError());
        // Closes the review and forgets the requests, so the next status starts afresh and its
        // wait for a confirm request is not met by this one's.
        store.cancelMapping();
        backend.forgetRequests();
    }
}

TEST_F(StoreFixture, AStoreThatGoesMidAttemptLeavesTheBrowserWaitFree) {
    backend.on("POST", "/api/google/prepare",
               Json::json(200, R"j({"url":"https://accounts.example/consent"})j"));
    // A second store on the same session: what it leaves behind would block the fixture's own
    // store.
    auto leaving = std::make_unique<MentorSheetStore>(&api, &session);
    leaving->connectGoogle();
    ASSERT_TRUE(waitUntil([&] { return session.isPending(); }));
    leaving.reset(); // sign-out takes the shell's stores
    // Checked at once, with no event loop in between: destroying the store itself must end the
    // wait.
    EXPECT_FALSE(session.isPending());
    QTest::qWait(100);
    // The next attempt opens the browser, not refused as busy.
    OwnedTask next = store.connectGoogle();
    ASSERT_TRUE(waitUntil([&] { return store.isAwaitingBrowser(); }));
    // One page from the store that has gone and one from the fixture's store, so the second
    // attempt did get through.
    EXPECT_EQ(opener.opened.size(), 2);
    store.cancelConnect();
    await(std::move(next));
    EXPECT_FALSE(store.connectError());
}

TEST_F(StoreFixture, EditsStageChoicesAndFillOnlyABlankHint) {
    openReview();
    QSignalSpy states(&store, &MentorSheetStore::mappingStateChanged);
    store.chooseTargetLocation(QStringLiteral("fixedTable"));
    EXPECT_EQ(store.stagedTargetLocationType(), QStringLiteral("fixedTable"));
    EXPECT_TRUE(store.mappingHint().startsWith(QStringLiteral("My targets are in a small table")));
    // Going back to the analysed place withdraws the staged choice, but the hint is no longer
    // blank and stays as it was filled.
    store.chooseTargetLocation(QStringLiteral("perDayRow")); // back to the analysed one
    EXPECT_FALSE(store.stagedTargetLocationType());
    EXPECT_TRUE(store.mappingHint().startsWith(QStringLiteral("My targets are in a small table")));
    EXPECT_EQ(states.size(), 0); // the mapping itself never changed

    // A hint in the user's own words is not replaced when a further choice is staged.
    store.setMappingHint(QStringLiteral("TD rows"));
    store.markDayTypesDifferent();
    EXPECT_TRUE(store.stagedDayTypesDifferent());
    EXPECT_EQ(store.mappingHint(), QStringLiteral("TD rows"));
    // Withdraws the staged flag and also settles the mapping: one target category remains, with
    // full confidence.
    store.markDayTypesSame();
    EXPECT_FALSE(store.stagedDayTypesDifferent());
    EXPECT_EQ(mapping().targetCategories.size(), 1);
    EXPECT_DOUBLE_EQ(mapping().confidence.targetCategories, 1.0);

    // Writes one member of the split; the analysed session column G has to survive it.
    store.setTrainingSplitColumn(MentorSheetStore::TrainingSplitMember::steps, QStringLiteral("K"));
    const auto split =
        mapping().loggedDataColumns.value(QStringLiteral("training")).trainingSplit();
    ASSERT_TRUE(split);
    EXPECT_EQ(split->session, QStringLiteral("G"));
    EXPECT_EQ(split->steps, QStringLiteral("K"));

    // Custom numbers: one past the largest, custom_x skipped.
    for (const char* key : {"custom_2", "custom_007", "custom_x", "custom_"}) {
        store.addCustomCheckupField();
        // The copy is needed because mapping() is read-only and refers to the state that
        // setMappingState() replaces.
        auto copy = mapping();
        copy.checkupFields.last().key = QString::fromUtf8(key);
        store.setMappingState(State::loaded(copy));
    }
    store.addCustomCheckupField();
    // "custom_007" counts as 7 and is the largest, so the next is 8; "custom_x" and "custom_" hold
    // no number and are passed over.
    EXPECT_EQ(mapping().checkupFields.last().key, QStringLiteral("custom_8"));
    const auto before = mapping();
    // The size is one past the last index; a removal out of range changes nothing.
    store.removeCheckupField(mapping().checkupFields.size());
    EXPECT_EQ(mapping(), before);
    // Below 1 too, the next number is one past the largest.
    const struct {
        // A largest number of -2 gives -1, not 1, so the count does not start from zero when only
        // negative numbers exist. It starts at 1 just when no numbered key is left.
        QStringList keys;
        const char* next;
    } largest[] = {
        {{"custom_-5"}, "custom_-4"},
        {{"custom_-9", "custom_-2"}, "custom_-1"},
        {{"custom_-1"}, "custom_0"},
        {{"custom_0"}, "custom_1"},
        {{}, "custom_1"},
    };
    for (const auto& c : largest) {
        SCOPED_TRACE(c.next);
        auto copy = before;
        // Clears out the custom fields first, so the keys of the row are the only ones that can
        // decide the next number.
        copy.checkupFields.removeIf(
            [](const auto& field) { return field.key.startsWith(QStringLiteral("custom_")); });
        for (const QString& key : c.keys) {
            // Any field will do as a pattern, since only its key matters here.
            copy.checkupFields.append(before.checkupFields.last());
            copy.checkupFields.last().key = key;
        }
        store.setMappingState(State::loaded(copy));
        store.addCustomCheckupField();
        EXPECT_EQ(mapping().checkupFields.last().key, QString::fromUtf8(c.next));
    }
    // Puts the edited mapping back, so the re-analysis below has custom fields to drop.
    store.setMappingState(State::loaded(before));

    // A re-analysis drops the edits and the staged choices, keeps the hint.
    store.chooseTargetLocation(QStringLiteral("fixedCells"));
    await(store.reanalyzeWithHint());
    EXPECT_EQ(lastBody("/api/tools/analyze-sheet")["hint"].toString(), QStringLiteral("TD rows"));
    EXPECT_FALSE(store.stagedTargetLocationType());
    EXPECT_TRUE(mapping().checkupFields.isEmpty());
    EXPECT_EQ(store.mappingHint(), QStringLiteral("TD rows"));
    // Spaces and line breaks alone count as a blank hint, and then no analysis is requested.
    store.setMappingHint(QStringLiteral(" \n "));
    backend.forgetRequests();
    await(store.reanalyzeWithHint());
    EXPECT_EQ(count("/api/tools/analyze-sheet"), 0u);
}

TEST_F(StoreFixture, SyncNowAndRemovalBanners) {
    // The banner counts "inserted", not "wroteCells", and a paused answer shows 0 even with 3
    // inserted. "Paused" with a capital is not the paused word, so it counts as a success. The
    // status is read again after a complete answer or a 404, but not after a 401 or a body that
    // lacks its fields.
    const std::tuple<int, std::string, std::optional<Banner>, std::size_t> syncs[] = {
        {200, R"j({"ok":true,"status":"paused","inserted":3,"wroteCells":1})j",
         Banner{Banner::Kind::paused, 0}, 1u},
        {200, R"j({"ok":true,"status":"Paused","inserted":3,"wroteCells":1})j",
         Banner{Banner::Kind::success, 3}, 1u},
        {200, R"j({"ok":true,"status":"active","inserted":0,"wroteCells":0})j",
         Banner{Banner::Kind::success, 0}, 1u},
        {404, R"j({"error":"not_found"})j", Banner{Banner::Kind::notFound, 0}, 1u},
        {401, R"j({"error":"unauthorized"})j", Banner{Banner::Kind::network, 0}, 0u},
        {200, R"j({"ok":true})j", Banner{Banner::Kind::network, 0}, 0u},
    };
    for (const auto& [status, body, banner, refreshes] : syncs) {
        backend.forgetRequests();
        backend.on("POST", "/api/tools/sync-mentor-sheet", Json::json(status, body));
        await(store.syncNow());
        EXPECT_EQ(store.syncBanner(), banner) << body;
        EXPECT_EQ(count("/api/google/status"), refreshes) << body;
        EXPECT_FALSE(store.isSyncing());
    }
    // A sheet that is already gone (404) is as good as removed. The last sync above left a network
    // banner, so the first row also shows that a removal clears it. The status is read again each
    // time, even after the 500.
    const std::tuple<int, std::optional<Banner>> removals[] = {
        {200, std::nullopt}, {404, std::nullopt}, {500, Banner{Banner::Kind::network, 0}}};
    for (const auto& [status, banner] : removals) {
        backend.forgetRequests();
        backend.on("POST", "/api/tools/disconnect-mentor-sheet", Json::json(status, "{}"));
        await(store.disconnect());
        EXPECT_EQ(store.syncBanner(), banner) << status;
        EXPECT_EQ(count("/api/google/status"), 1u) << status;
    }
}
