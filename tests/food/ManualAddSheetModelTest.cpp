/*
 * Drives the sheet for adding foods by hand through search, selection, photo and closing, and
 * checks its state and the requests that reach a fake backend. Typing starts a delayed history
 * search, which the scheduler runs when the test advances the time; answers arrive asynchronously,
 * so tests wait for a condition before reading results. An AI search sends the text or the key of
 * an uploaded photo and gives terms or an error text. Chosen foods are collected in handedOver
 * when the sheet disappears. The result list comes from a static function and is tested by a table
 * without a sheet.
 */
#include "food/ManualAddSheetModel.h"

#include "chat/tools/ParsedFoodSearchListModel.h"
#include "food/FoodWorld.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/Gate.h"

#include <QCborMap>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// Encoding a photo loads the JPEG plug-in next to the network's crypto
// library; LeakSanitizer's exit check then reads a stale thread-local block
// of the main thread and crashes, so it leaves thread-local storage out.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}

namespace {

using Model = ManualAddSheetModel;

std::string historyJson(const QList<std::pair<QString, QString>>& foods) {
    QJsonArray results;
    for (const auto& [id, name] : foods)
        results.append(QJsonObject{{QStringLiteral("foodId"), id}, {QStringLiteral("name"), name}});
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), results}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

QStringList names(const QList<EatenHistoryFood>& foods) {
    QStringList result;
    for (const auto& food : foods)
        result.append(food.name);
    return result;
}

QJsonObject bodyOf(const FakeBackend::Request& request) {
    // Text that is not a JSON object comes back as an empty object, so comparing it with a filled
    // one fails.
    return QJsonDocument::fromJson(request.bodyBytes()).object();
}

// One term whose single candidate is also the preselected food, so the photo test can call add()
// without picking a food first.
const char* oatsTerm = R"({"terms":[{"term":"oats","quantityG":40,"candidates":[
    {"foodId":"food-oats","name":"Rolled oats","kcalPer100g":379,"proteinG":13,"carbsG":68,
     "fatG":7,"source":"catalog","isMine":false}],"preselectedFoodId":"food-oats"}]})";

class ManualAddSheetModelTest : public ::testing::Test, public FoodWorld {
protected:
    // Recorded haptics are static and outlast a single test, so they are emptied before the next
    // one starts.
    void SetUp() override { Haptics::clearRecorded(); }
};

// --- History search ------------------------------------------------------------------

TEST_F(ManualAddSheetModelTest, HistorySearchWaitsForAPauseAndSendsTheTrimmedQueryOnce) {
    backend.on("GET", "/api/foods/eaten-history",
               FakeBackend::Response::json(200, historyJson({{"f9", "Oat bran"}})));
    auto sheet = makeSheet();

    // One character after trimming: nothing pending, nothing sent.
    sheet->setQuery(QStringLiteral(" a\t"));
    EXPECT_FALSE(sheet->searchingRemote());
    EXPECT_EQ(scheduler.pending(), 0);

    // Three letters, then a fourth within the pause: one request, for four.
    sheet->setQuery(QStringLiteral("oat"));
    // The flag goes up with the typing, before a request exists, so it covers the pause as well.
    EXPECT_TRUE(sheet->searchingRemote());
    scheduler.advance(200);
    sheet->setQuery(QStringLiteral(" oatb "));
    // The pause is 250 ms and starts again with the new text. The search for oat would have been
    // due 50 ms into this step, so the empty request list shows it was dropped; the new one is due
    // at 450 ms in all.
    scheduler.advance(249);
    EXPECT_TRUE(requestsTo("/api/foods/eaten-history").empty());
    scheduler.advance(1);
    // The answer comes from the backend and not from the scheduler, so the test has to wait for
    // it.
    ASSERT_TRUE(waitUntil([&] { return !sheet->searchingRemote(); }));

    const auto sent = requestsTo("/api/foods/eaten-history");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/api/foods/eaten-history?q=oatb");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(names(sheet->remoteResults()), QStringList{QStringLiteral("Oat bran")});

    // Back to one letter: the answer goes at once.
    sheet->setQuery(QStringLiteral("o"));
    EXPECT_TRUE(sheet->remoteResults().isEmpty());
}

TEST_F(ManualAddSheetModelTest, UserTextIsOneQueryValueWhateverItHolds) {
    backend.on("GET", "/api/foods/eaten-history",
               FakeBackend::Response::json(200, historyJson({})));
    auto sheet = makeSheet();
    // Unescaped, & would begin a second parameter, # would cut off the rest and + could be read as
    // a space.
    sheet->setQuery(QStringLiteral("a+b&c=d#e"));
    scheduler.advance(250);
    ASSERT_TRUE(waitUntil([&] { return !sheet->searchingRemote(); }));

    const auto sent = requestsTo("/api/foods/eaten-history");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].query.size(), 1u);
    EXPECT_EQ(sent[0].query.begin()->first, "q");
    EXPECT_EQ(sent[0].query.begin()->second, "a+b&c=d#e");
}

TEST_F(ManualAddSheetModelTest, AnAbandonedQueryNeverLandsAndFailuresShowNothing) {
    // Holds back the answer for ab until the one for abc has landed, which puts the two answers in
    // the wrong order on purpose.
    Gate slow;
    backend.on("GET", "/api/foods/eaten-history", [&](const FakeBackend::Request& request) {
        const std::string q = request.query.find("q")->second;
        if (q == "ab") {
            slow.wait();
            return FakeBackend::Response::json(200, historyJson({{"old", "Stale answer"}}));
        }
        if (q == "fail")
            return FakeBackend::Response::json(500, R"({"error":"boom"})");
        return FakeBackend::Response::json(200, historyJson({{"new", "Abc answer"}}));
    });
    auto sheet = makeSheet();

    sheet->setQuery(QStringLiteral("ab"));
    scheduler.advance(250);
    // Makes sure ab is on its way before the text changes; otherwise there would be no old answer
    // to drop.
    ASSERT_TRUE(backend.waitForRequests(1));
    sheet->setQuery(QStringLiteral("abc"));
    scheduler.advance(250);
    ASSERT_TRUE(waitUntil([&] { return !sheet->searchingRemote(); }));
    slow.open();
    // Nothing should change here, so there is no condition to wait for; the 50 ms give the old
    // answer time to arrive.
    QTest::qWait(50);
    EXPECT_EQ(names(sheet->remoteResults()), QStringList{QStringLiteral("Abc answer")});

    // A failed history search ends with no results, so the earlier Abc answer goes too, and it
    // sets no error text.
    sheet->setQuery(QStringLiteral("fail"));
    scheduler.advance(250);
    ASSERT_TRUE(waitUntil([&] { return !sheet->searchingRemote(); }));
    EXPECT_TRUE(sheet->remoteResults().isEmpty());
    EXPECT_FALSE(sheet->errorText());
}

// --- Result list ---------------------------------------------------------------------

TEST(ManualAddResultList, SectionsAndClosingLine) {
    using Kind = Model::RowKind;
    // Banana is in both lists, so the cases can show that its history copy is left out when the
    // cache already lists it.
    const QList<CachedFood> cached = {
        {QStringLiteral("a"), QStringLiteral("Apple"), 0, 0, 0, 0, {}},
        {QStringLiteral("b"), QStringLiteral("Banana"), 0, 0, 0, 0, {}}};
    const QList<EatenHistoryFood> history = {{QStringLiteral("b"), QStringLiteral("Banana")},
                                             {QStringLiteral("h"), QStringLiteral("Hummus")}};
    const QList<Model::SelectedItem> chosenA = {
        {QStringLiteral("a"), QStringLiteral("Apple"), QStringLiteral("80")}};

    // The fields from query to pending are the arguments of resultList(); titles, ids and closing
    // are what it must return.
    struct Case {
        const char* name;
        QString query;
        QList<CachedFood> local;
        QList<EatenHistoryFood> remote;
        QList<Model::SelectedItem> selected;
        bool pending;
        QStringList titles;
        QStringList ids; // all rows, in order
        Model::ClosingLine closing;
    };
    // resultList() arranges what it is given and does not match names against the query, so Banana
    // is listed for hu. The selection comes before the cache and the cache before the history:
    // with a chosen, a and b cached, and b and h in history, a stands under SELECTED, b under YOUR
    // FOODS and h under MORE. In these cases a closing line comes with an empty list, and not even
    // then for an empty query.
    const QList<Case> cases = {
        {"nothing at all", {}, {}, {}, {}, false, {}, {}, Model::ClosingLine::none},
        {"empty query lists the cache as recent",
         {},
         cached,
         {},
         {},
         false,
         {"RECENT"},
         {"a", "b"},
         Model::ClosingLine::none},
        {"spaces only count as empty",
         QStringLiteral("   "),
         cached,
         {},
         {},
         false,
         {"RECENT"},
         {"a", "b"},
         Model::ClosingLine::none},
        {"a food in both sources shows once, locally",
         QStringLiteral("an"),
         cached,
         history,
         {},
         false,
         {"YOUR FOODS", "MORE"},
         {"a", "b", "h"},
         Model::ClosingLine::none},
        {"a selected food shows only in the selection",
         QStringLiteral("an"),
         cached,
         history,
         chosenA,
         false,
         {"SELECTED", "YOUR FOODS", "MORE"},
         {"a", "b", "h"},
         Model::ClosingLine::none},
        {"a selected history food leaves MORE",
         QStringLiteral("hu"),
         {},
         history,
         {{QStringLiteral("h"), QStringLiteral("Hummus"), {}}},
         false,
         {"SELECTED", "MORE"},
         {"h", "b"},
         Model::ClosingLine::none},
        {"pending history shows progress only",
         QStringLiteral("zz"),
         {},
         {},
         {},
         true,
         {},
         {},
         Model::ClosingLine::searching},
        {"no match anywhere",
         QStringLiteral("zz"),
         {},
         {},
         {},
         false,
         {},
         {},
         Model::ClosingLine::noMatches},
        {"no match but a selection: no empty line",
         QStringLiteral("zz"),
         {},
         {},
         chosenA,
         false,
         {"SELECTED"},
         {"a"},
         Model::ClosingLine::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Model::ResultList list =
            Model::resultList(c.query, c.local, c.remote, c.selected, c.pending);
        QStringList titles;
        QStringList ids;
        for (const Model::Section& section : list.sections) {
            titles.append(section.title);
            for (const Model::Row& row : section.rows) {
                ids.append(row.foodId);
                // Checked in both directions: a selected row belongs under SELECTED, and that
                // section holds no other kind.
                EXPECT_EQ(row.kind == Kind::selected, section.title == QLatin1String("SELECTED"));
            }
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(list.closing, c.closing);
    }
}

// --- Selection and amounts -----------------------------------------------------------

TEST_F(ManualAddSheetModelTest, SelectingRemembersTheQueryClearsItAndPlaysOneHaptic) {
    remember({{"food-oats", "Rolled oats"}, {"food-milk", "Milk"}});
    auto sheet = makeSheet();
    sheet->setQuery(QStringLiteral("  porridge  "));
    // The query is stored as another name for the chosen food, trimmed to porridge, before the
    // field is cleared.
    sheet->toggleSelection(QStringLiteral("food-oats"), QStringLiteral("Rolled oats"));

    EXPECT_EQ(sheet->query(), QString());
    EXPECT_TRUE(sheet->remoteResults().isEmpty());
    EXPECT_TRUE(sheet->fieldFocused());
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("selection")});
    EXPECT_EQ(sheet->selected(),
              (QList<Model::SelectedItem>{
                  {QStringLiteral("food-oats"), QStringLiteral("Rolled oats"), {}}}));
    // Stored in the settings file under the key the cache reads back.
    EXPECT_EQ(foods.aliases().value(QStringLiteral("porridge")), QStringLiteral("food-oats"));
    // A second reader on the same file sees what is on disk, so the alias must have been written
    // by the time toggleSelection() returns.
    UserDefaults reread(sandbox.path(QStringLiteral("data/UserDefaults.cbor")));
    const std::optional<QCborMap> stored = reread.dictionaryValue(LocalCache::manualAddAliasesKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("porridge")).toString(), QStringLiteral("food-oats"));
    // So the same words find it next time.
    sheet->setQuery(QStringLiteral("Porridge"));
    ASSERT_EQ(sheet->localMatches().size(), 1);
    EXPECT_EQ(sheet->localMatches().first().foodId, QStringLiteral("food-oats"));

    // Toggling again unselects, without a haptic and keeping the query.
    Haptics::clearRecorded();
    sheet->toggleSelection(QStringLiteral("food-oats"), QStringLiteral("Rolled oats"));
    EXPECT_TRUE(sheet->selected().isEmpty());
    EXPECT_EQ(sheet->query(), QStringLiteral("Porridge"));
    EXPECT_TRUE(Haptics::recorded().isEmpty());
}

TEST_F(ManualAddSheetModelTest, AmountsKeepFourNumericCharactersAndReadAsWholeGrams) {
    auto sheet = makeSheet(QStringLiteral("dinner"));
    sheet->toggleSelection(QStringLiteral("x"), QStringLiteral("X"));
    struct Case {
        QString typed;
        QString kept;
        std::optional<double> grams;
    };
    // Filtering comes before the cut to four: 12ab3c45 leaves 12345 and then 1234. A decimal point
    // is dropped like a letter, so 12.5 turns into 125. A leading zero stays in the text but does
    // not change the number, and an amount of 0 counts as none given.
    const QList<Case> cases = {
        {QStringLiteral("12ab3c45"), QStringLiteral("1234"), 1234},
        {QStringLiteral("12.5"), QStringLiteral("125"), 125},
        {QStringLiteral("0250"), QStringLiteral("0250"), 250},
        {QStringLiteral("150"), QStringLiteral("150"), 150},
        {QStringLiteral("0"), QStringLiteral("0"), std::nullopt},
        {QString(), QString(), std::nullopt},
        // Digits of another script are kept in the field but are no grams.
        {QStringLiteral("\u0661\u0662"), QStringLiteral("\u0661\u0662"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        sheet->setAmount(QStringLiteral("x"), c.typed);
        ASSERT_EQ(sheet->selected().first().amount, c.kept);
        const AddMealEntryInput entry = sheet->entryInput(sheet->selected().first());
        EXPECT_EQ(entry.amountG, c.grams);
        EXPECT_EQ(entry.mealType, QStringLiteral("dinner"));
    }
    // Not selected: nothing changes.
    sheet->setAmount(QStringLiteral("other"), QStringLiteral("12"));
    EXPECT_EQ(sheet->selected().size(), 1);
}

TEST_F(ManualAddSheetModelTest, HandsTheSelectionOverOnceInSelectionOrder) {
    auto sheet = makeSheet();
    // b is chosen before a, so an alphabetical order would not pass the comparison below.
    sheet->toggleSelection(QStringLiteral("b"), QStringLiteral("B"));
    sheet->toggleSelection(QStringLiteral("a"), QStringLiteral("A"));
    sheet->setAmount(QStringLiteral("a"), QStringLiteral("40"));
    EXPECT_EQ(sheet->addButtonTitle(), QStringLiteral("Add 2 foods"));
    sheet->disappeared();
    // The second call must not hand the foods over again, or the receiver would get them twice.
    sheet->disappeared();
    ASSERT_EQ(handedOver.size(), 1);
    // b got no amount and goes over without one; it is not dropped or set to 0.
    EXPECT_EQ(handedOver[0], (QList<AddMealEntryInput>{
                                 {QStringLiteral("b"), QStringLiteral("lunch"), std::nullopt},
                                 {QStringLiteral("a"), QStringLiteral("lunch"), 40.0}}));

    auto empty = makeSheet();
    empty->disappeared();
    // With nothing selected the callback is not run, so the count stays at the one from the first
    // sheet.
    EXPECT_EQ(handedOver.size(), 1);
}

// --- AI search -----------------------------------------------------------------------

TEST_F(ManualAddSheetModelTest, EachAISearchOutcomeHasItsText) {
    struct Case {
        const char* name;
        FakeBackend::Response answer;
        std::optional<QString> error;
        qsizetype terms;
    };
    // A 200 answer can still be a refusal: analysis_failed has its own text, while the other error
    // code reads the same as a 500. An empty terms list is a success without foods and has a third
    // text.
    const QList<Case> cases = {
        {"terms", FakeBackend::Response::json(200, oatsTerm), std::nullopt, 1},
        {"no terms", FakeBackend::Response::json(200, R"({"terms":[]})"), Model::noFoodsFound, 0},
        {"unreadable", FakeBackend::Response::json(200, R"({"error":"analysis_failed"})"),
         Model::couldNotRead, 0},
        {"another refusal", FakeBackend::Response::json(200, R"({"error":"rate_limited"})"),
         Model::couldNotSearch, 0},
        {"server error", FakeBackend::Response::json(500, R"({"error":"boom"})"),
         Model::couldNotSearch, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.on("POST", "/api/tools/parse-food-search", c.answer);
        // A new sheet per case, so that an error or terms from the case before cannot satisfy the
        // checks.
        auto sheet = makeSheet();
        sheet->setQuery(QStringLiteral(" 40g oats "));
        await(sheet->runAISearch());
        EXPECT_EQ(sheet->errorText(), c.error);
        EXPECT_EQ(sheet->terms().size(), c.terms);
        // A parsed list is there when terms came back and is null otherwise.
        EXPECT_EQ(sheet->parsedList() != nullptr, c.terms > 0);
        EXPECT_FALSE(sheet->searching());
        EXPECT_EQ(sheet->query(), QStringLiteral(" 40g oats "));
    }
    const auto sent = requestsTo("/api/tools/parse-food-search");
    ASSERT_EQ(sent.size(), 5u);
    // The request carries the trimmed text, although the field kept its blanks.
    EXPECT_EQ(bodyOf(sent[0]), (QJsonObject{{QStringLiteral("text"), QStringLiteral("40g oats")}}));

    // Transport: nobody listens on the client's port.
    QNetworkAccessManager network;
    // This sheet gets its own client, so the failure comes from the connection and not from an
    // answer of the fake backend. The user sees the same text as for a server error.
    APIClient offline(QUrl(QStringLiteral("http://127.0.0.1:1")), &keychain, &network);
    ManualAddSheetModel sheet({&offline, &foods, &scheduler}, QStringLiteral("2026-03-02"),
                              QStringLiteral("lunch"), {});
    sheet.setQuery(QStringLiteral("oats"));
    await(sheet.runAISearch());
    EXPECT_EQ(sheet.errorText(), Model::couldNotSearch);
}

TEST_F(ManualAddSheetModelTest, AnAISearchEmptiesTheHistoryResultsAsItStarts) {
    backend.on("GET", "/api/foods/eaten-history",
               FakeBackend::Response::json(200, historyJson({{"f9", "Oat bran"}})));
    Gate slow;
    backend.on("POST", "/api/tools/parse-food-search", [&](const FakeBackend::Request&) {
        slow.wait();
        return FakeBackend::Response::json(200, R"({"terms":[]})");
    });
    // Opens the gate when the test ends, also when a failed ASSERT returns early, since the
    // handler would otherwise keep waiting. The deleter frees nothing because the gate lives on
    // the stack.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(&slow, [](Gate* g) { g->open(); });
    auto sheet = makeSheet();
    sheet->setQuery(QStringLiteral("oat bran"));
    scheduler.advance(250);
    ASSERT_TRUE(waitUntil([&] { return !sheet->remoteResults().isEmpty(); }));
    EXPECT_EQ(names(sheet->historyRows()), QStringList{QStringLiteral("Oat bran")});

    // Kept and not awaited, so the checks below run while the gate still holds the answer.
    OwnedTask search = sheet->runAISearch();
    // Emptied at once, before any answer, and not brought back by it.
    EXPECT_TRUE(sheet->remoteResults().isEmpty());
    EXPECT_TRUE(sheet->historyRows().isEmpty());
    slow.open();
    await(std::move(search));
    EXPECT_TRUE(sheet->remoteResults().isEmpty());
    EXPECT_EQ(sheet->errorText(), Model::noFoodsFound);
    EXPECT_EQ(sheet->query(), QStringLiteral("oat bran"));
}

TEST_F(ManualAddSheetModelTest, ASecondSearchWhileOneRunsSendsNothing) {
    Gate slow;
    backend.on("POST", "/api/tools/parse-food-search", [&](const FakeBackend::Request&) {
        slow.wait();
        return FakeBackend::Response::json(200, oatsTerm);
    });
    auto sheet = makeSheet();
    // Nothing to search with: nothing happens.
    await(sheet->runAISearch());
    EXPECT_EQ(backend.requestCount(), 0u);

    sheet->setQuery(QStringLiteral("oats"));
    OwnedTask first = sheet->runAISearch();
    EXPECT_TRUE(sheet->searching());
    // The gate is still closed, so this call has to end on its own, without waiting for the first
    // search.
    await(sheet->runAISearch());
    slow.open();
    await(std::move(first));
    EXPECT_EQ(requestsTo("/api/tools/parse-food-search").size(), 1u);
}

TEST_F(ManualAddSheetModelTest, APhotoAloneSearchesByItsKeyAndTheParsedCommitClearsTheSearch) {
    backend.on("POST", "/api/uploads/image",
               FakeBackend::Response::json(200, R"({"key":"img-1"})"));
    backend.on("POST", "/api/tools/parse-food-search", FakeBackend::Response::json(200, oatsTerm));
    backend.on("POST", "/api/tools/add-meal-entries", FakeBackend::Response::json(200, addedJson));
    auto sheet = makeSheet();
    sheet->toggleSelection(QStringLiteral("food-milk"), QStringLiteral("Milk"));
    // A selected food is not something to search with; text or a photo is.
    EXPECT_FALSE(sheet->hasSearchInput());

    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    await(sheet->attachPhoto(photo));
    EXPECT_EQ(sheet->imageKey(), QStringLiteral("img-1"));
    EXPECT_FALSE(sheet->thumbnail().isNull());
    EXPECT_TRUE(sheet->hasSearchInput());

    await(sheet->runAISearch());
    const auto sent = requestsTo("/api/tools/parse-food-search");
    ASSERT_EQ(sent.size(), 1u);
    // With an empty query the text key is left out, not sent as an empty string.
    EXPECT_EQ(bodyOf(sent[0]),
              (QJsonObject{{QStringLiteral("imageKey"), QStringLiteral("img-1")}}));
    ASSERT_NE(sheet->parsedList(), nullptr);

    // Adding posts the foods and then resets the search: terms, query, photo and error go, and the
    // field has the focus. The milk chosen by hand is not part of the search and stays selected.
    await(sheet->parsedList()->add());
    EXPECT_TRUE(sheet->terms().isEmpty());
    EXPECT_EQ(sheet->query(), QString());
    EXPECT_FALSE(sheet->imageKey());
    EXPECT_TRUE(sheet->thumbnail().isNull());
    EXPECT_FALSE(sheet->errorText());
    EXPECT_TRUE(sheet->fieldFocused());
    EXPECT_EQ(sheet->selected().size(), 1);
    // The parsed list added its own foods; the sheet hands nothing over for them.
    EXPECT_TRUE(handedOver.isEmpty());
}

// --- Photo ---------------------------------------------------------------------------

TEST_F(ManualAddSheetModelTest, PhotoFailuresKeepTheAttachedPhotoAndRemovalForgetsIt) {
    int uploads = 0;
    backend.on("POST", "/api/uploads/image", [&](const FakeBackend::Request&) {
        // The first upload succeeds and later ones fail, so one handler serves both halves of the
        // test.
        return ++uploads == 1 ? FakeBackend::Response::json(200, R"({"key":"img-1"})")
                              : FakeBackend::Response::json(500, R"({"error":"boom"})");
    });
    auto sheet = makeSheet();
    QImage photo(20, 20, QImage::Format_RGB32);
    photo.fill(Qt::red);
    await(sheet->attachPhoto(photo));
    ASSERT_EQ(sheet->imageKey(), QStringLiteral("img-1"));
    // Only re-encoded pixels go up, as a JPEG.
    const auto sent = requestsTo("/api/uploads/image");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].parts.size(), 1u);
    EXPECT_EQ(sent[0].parts[0].contentType, "image/jpeg");
    // FF D8 are the two bytes a JPEG file starts with.
    EXPECT_EQ(sent[0].parts[0].content.substr(0, 2), "\xff\xd8");

    // Cannot be encoded: its own text, nothing sent.
    await(sheet->attachPhoto(QImage()));
    EXPECT_EQ(sheet->errorText(), Model::couldNotUsePhoto);
    // The count stays at one because encoding fails before an upload is tried.
    EXPECT_EQ(requestsTo("/api/uploads/image").size(), 1u);

    // A failed upload keeps the earlier photo.
    await(sheet->attachPhoto(photo));
    // The failure is reported, but key and thumbnail still belong to the first photo, so there is
    // still a photo to search with.
    EXPECT_EQ(sheet->errorText(), Model::couldNotUploadPhoto);
    EXPECT_EQ(sheet->imageKey(), QStringLiteral("img-1"));
    EXPECT_FALSE(sheet->thumbnail().isNull());

    // A library item that cannot be read.
    EXPECT_TRUE(sheet->pickPhotoItem(QStringLiteral("/tmp/a.jpg")));
    // Picking the item that is already picked returns false; removePhoto() below forgets it.
    EXPECT_FALSE(sheet->pickPhotoItem(QStringLiteral("/tmp/a.jpg")));
    sheet->photoLoadFailed();
    EXPECT_EQ(sheet->errorText(), Model::couldNotLoadPhoto);

    sheet->removePhoto();
    EXPECT_FALSE(sheet->imageKey());
    EXPECT_TRUE(sheet->thumbnail().isNull());
    EXPECT_FALSE(sheet->photoItem());
    EXPECT_FALSE(sheet->hasSearchInput());
    // The error line stays until something clears it.
    EXPECT_EQ(sheet->errorText(), Model::couldNotLoadPhoto);
}

TEST_F(ManualAddSheetModelTest, AppearingSeedsTheCacheAndFocusesAfterThePause) {
    // Replaces the empty list that FoodWorld registers for this route.
    backend.on("GET", "/api/foods/recent",
               FakeBackend::Response::json(
                   200, R"({"foods":[{"foodId":"food-oats","name":"Rolled oats","kcalPer100g":379,
                        "proteinG":13,"carbsG":68,"fatG":7,"lastUsedAt":"2026-03-01"}]})"));
    auto sheet = makeSheet();
    sheet->appeared();
    scheduler.advance(299);
    // The focus waits 300 ms after appearing: still off at 299, on at 300.
    EXPECT_FALSE(sheet->fieldFocused());
    scheduler.advance(1);
    EXPECT_TRUE(sheet->fieldFocused());
    // The food arrives through a request, so advancing the scheduler is not enough and the test
    // waits for it. With no query typed it is listed as recent.
    ASSERT_TRUE(waitUntil([&] { return !sheet->localMatches().isEmpty(); }));
    EXPECT_EQ(sheet->resultList().sections.first().title, QStringLiteral("RECENT"));
}

} // namespace
