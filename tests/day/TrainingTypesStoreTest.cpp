/*
 * Exercises the store that loads the training types, groups them for display and sends changes to
 * them. Each test sets the fake backend's answers, awaits load() or mutate(), then reads the
 * store's state and the requests that were sent. A mutate() that succeeds runs a reload and then
 * the setOnChanged callback, in that order; one that fails only leaves an error text. Held data
 * survives a failed load, and the last test checks that overlapping loads cannot bring back older
 * data.
 */
#include "day/TrainingTypesStore.h"

#include "day/DayScreenWorld.h"
#include "support/Await.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

// The training-type catalogue over the fake backend.

namespace {

QJsonObject type(const QString& id, const QString& name, const QJsonValue& category = {},
                 const QJsonValue& sortOrder = {}) {
    QJsonObject json{{"id", id}, {"name", name}};
    if (!category.isUndefined())
        json.insert("category", category);
    if (!sortOrder.isUndefined())
        json.insert("sortOrder", sortOrder);
    return json;
}

// "Strength" is listed although neither type uses it, so finding it in categories() shows that the
// list came from the answer and was not derived from the types. The second type carries just an id
// and a name, which must be enough to read it.
QJsonObject catalogue() {
    return {{"types", QJsonArray{QJsonObject{{"id", "t1"},
                                             {"name", "Running"},
                                             {"category", "Cardio"},
                                             {"sheetValueKind", "minutes"}},
                                 QJsonObject{{"id", "t2"}, {"name", "Squats"}}}},
            {"categories", QJsonArray{"Cardio", "Strength"}}};
}

// Comparing ids as one list checks membership, count and order in a single expectation.
QStringList idsOf(const QList<TrainingTypeItem>& types) {
    QStringList ids;
    for (const TrainingTypeItem& type : types)
        ids << type.id;
    return ids;
}

} // namespace

TEST(TrainingTypesStoreTest, ALoadKeepsTheCatalogueAndEndsLoaded) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200, catalogue());
    TrainingTypesStore store(&world.api);
    EXPECT_FALSE(store.didLoad());
    await(store.load());
    EXPECT_TRUE(store.didLoad());
    EXPECT_FALSE(store.isLoading());
    ASSERT_EQ(store.types().size(), 2);
    EXPECT_EQ(store.types()[0].name, QStringLiteral("Running"));
    EXPECT_EQ(store.types()[0].sheetValueKind, QStringLiteral("minutes"));
    EXPECT_EQ(store.categories(), (QStringList{"Cardio", "Strength"}));
    EXPECT_FALSE(store.error().has_value());
    // One load means one request, and its body is an empty object.
    const auto sent = world.requestsTo("/api/tools/list-training-types");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]), QJsonObject{});
}

// Each case first fills the store with a good load and then repeats the load with a bad answer.
// Sizes of 2 afterwards show that the earlier data was kept, and didLoad() stays true.
TEST(TrainingTypesStoreTest, AFailedLoadKeepsWhatWasThereAndStillEndsLoaded) {
    struct Case {
        const char* what;
        int status;
        QJsonObject answer;
        std::optional<QString> error;
    };
    const QString loadText = QStringLiteral("Could not load. Check your connection and try again.");
    // A refusal in the envelope changes nothing; a failure to reach or read
    // the backend says so.
    const QList<Case> cases{{"refused", 200, {{"error", "no catalogue"}}, std::nullopt},
                            {"server error", 500, {}, loadText},
                            {"types missing", 200, {{"categories", QJsonArray{}}}, loadText}};
    for (const Case& c : cases) {
        DayScreenWorld world;
        world.answer("/api/tools/list-training-types", 200, catalogue());
        TrainingTypesStore store(&world.api);
        await(store.load());
        world.answer("/api/tools/list-training-types", c.status, c.answer);
        await(store.load());
        EXPECT_TRUE(store.didLoad()) << c.what;
        EXPECT_FALSE(store.isLoading()) << c.what;
        EXPECT_EQ(store.types().size(), 2) << c.what;
        EXPECT_EQ(store.categories().size(), 2) << c.what;
        EXPECT_EQ(store.error(), c.error) << c.what;
    }
}

TEST(TrainingTypesStoreTest, TypesSortStablyBySortOrderAndCategoriesFallBackToTheTypes) {
    DayScreenWorld world;
    // Sent order: 2, missing, -1, 0, with categories present but empty.
    world.answer(
        "/api/tools/list-training-types", 200,
        {{"types", QJsonArray{type("two", "Two", "b", 2), type("missing", "Missing", ""),
                              type("minus", "Minus", "a", -1), type("zero", "Zero", "b", 0)}},
         {"categories", QJsonArray{}}});
    TrainingTypesStore store(&world.api);
    await(store.load());
    // The type without an order ranks as 0, so it ties with "zero". A stable sort keeps the two as
    // they were sent, "missing" first; -1 goes ahead of them and 2 behind.
    EXPECT_EQ(idsOf(store.types()), (QStringList{"minus", "missing", "zero", "two"}));
    // Derived: distinct, non-empty, plain order; the empty category adds nothing.
    EXPECT_EQ(store.categories(), (QStringList{"a", "b"}));

    // An empty catalogue is a valid answer: the store counts as loaded, and grouped() gives no
    // sections, not even an empty "other" one.
    DayScreenWorld empty;
    empty.answer("/api/tools/list-training-types", 200, {{"types", QJsonArray{}}});
    TrainingTypesStore none(&empty.api);
    await(none.load());
    EXPECT_TRUE(none.didLoad());
    EXPECT_TRUE(none.types().isEmpty());
    EXPECT_TRUE(none.categories().isEmpty());
    EXPECT_TRUE(none.grouped().isEmpty());
}

// "Strength" leads because the answer names it, although a "Cardio" type was sent before the
// "Strength" one. "Cardio" is used by types but not named, so it comes next. A type with no
// category and one with an empty category share the last section.
TEST(TrainingTypesStoreTest, GroupsFollowTheNamedCategoriesThenTheRestThenOther) {
    DayScreenWorld world;
    world.answer(
        "/api/tools/list-training-types", 200,
        {{"types", QJsonArray{type("bare", "Bare"), type("run", "Run", "Cardio", 3),
                              type("squat", "Squat", "Strength"), type("blank", "Blank", ""),
                              type("bike", "Bike", "Cardio", 1)}},
         {"categories", QJsonArray{"Strength"}}});
    TrainingTypesStore store(&world.api);
    await(store.load());
    const QList<TrainingTypesStore::Section> sections = store.grouped();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].category, QStringLiteral("Strength"));
    EXPECT_EQ(sections[1].category, QStringLiteral("Cardio"));
    // Order inside a section follows sortOrder: bike has 1 and run has 3, so bike comes first
    // although it was sent last.
    EXPECT_EQ(idsOf(sections[1].types), (QStringList{"bike", "run"}));
    EXPECT_EQ(sections[2].category, TrainingTypesStore::otherLabel());
    EXPECT_EQ(idsOf(sections[2].types), (QStringList{"bare", "blank"}));
}

// A duplicate name is recognised by a phrase inside the backend's error sentence, and the match is
// case-sensitive: "already exists" in a longer sentence gives the specific text, "ALREADY EXISTS"
// falls to the general one. A failed request has a third text that mentions the connection.
TEST(TrainingTypesStoreTest, AChangeTurnsItsOutcomeIntoTheUsersText) {
    struct Case {
        const char* what;
        int status;
        QJsonObject answer;
        bool succeeds;
        std::optional<QString> error;
    };
    const QList<Case> cases{
        {"done", 200, {{"type", type("new", "New")}}, true, std::nullopt},
        {"duplicate in a sentence",
         200,
         {{"error", "A type named Run already exists for you"}},
         false,
         QStringLiteral("A training type with that name already exists.")},
        {"duplicate in capitals",
         200,
         {{"error", "ALREADY EXISTS"}},
         false,
         QStringLiteral("Could not save. Please try again.")},
        {"request fails",
         500,
         {},
         false,
         QStringLiteral("Could not save. Check your connection and try again.")},
    };
    for (const Case& c : cases) {
        // A new world for each case starts the request counts at zero, which the reload check
        // below depends on.
        DayScreenWorld world;
        world.answer("/api/tools/list-training-types", 200, catalogue());
        world.answer("/api/tools/add-training-type", c.status, c.answer);
        TrainingTypesStore store(&world.api);
        int changed = 0;
        store.setOnChanged([&] { ++changed; });
        // mutate() takes a function that makes the request and handles the outcome itself, so
        // adding, updating and removing share the same error texts, reload and callback.
        const bool succeeded = await(store.mutate([](APIClient& api) {
            return TrainingTypesStore::postAddType(api, {QStringLiteral("Run"), {}, {}, {}});
        }));
        EXPECT_EQ(succeeded, c.succeeds) << c.what;
        EXPECT_EQ(store.error(), c.error) << c.what;
        EXPECT_EQ(changed, c.succeeds ? 1 : 0) << c.what;
        // Only a change that went through reloads the catalogue.
        EXPECT_EQ(world.requestsTo("/api/tools/list-training-types").size(), c.succeeds ? 1u : 0u)
            << c.what;
    }
}

// The store is never loaded by the test itself, so it is empty when mutate() starts. The callback
// copies the ids at the moment it runs; finding t1 and t2 there shows that the reload had already
// finished. With the opposite order the copy would be empty.
TEST(TrainingTypesStoreTest, TheCatalogueIsReloadedBeforeTheHostHearsOfTheChange) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200, catalogue());
    world.answer("/api/tools/remove-training-type", 200, {{"removed", true}});
    TrainingTypesStore store(&world.api);
    QStringList seen;
    store.setOnChanged([&] { seen = idsOf(store.types()); });
    EXPECT_TRUE(await(store.mutate(
        [](APIClient& api) { return TrainingTypesStore::postRemoveType(api, "t9"); })));
    EXPECT_EQ(seen, (QStringList{"t1", "t2"}));
    const auto sent = world.requestsTo("/api/tools/remove-training-type");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]), (QJsonObject{{"typeId", "t9"}}));
}

TEST(TrainingTypesStoreTest, AChangeWhoseReloadFailsStillCountsAndSaysTheLoadFailed) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200, catalogue());
    TrainingTypesStore store(&world.api);
    await(store.load());
    ASSERT_EQ(idsOf(store.types()), (QStringList{"t1", "t2"}));
    // The change is answered with 200 and the reload with 500, so the two outcomes can be told
    // apart: mutate() still returns true and the callback still runs, while error() holds the load
    // text.
    world.answer("/api/tools/update-training-type", 200, {{"type", type("t1", "Runs")}});
    world.answer("/api/tools/list-training-types", 500, {});
    int changed = 0;
    store.setOnChanged([&] { ++changed; });
    const bool succeeded = await(store.mutate([](APIClient& api) {
        return TrainingTypesStore::postUpdateType(
            api, {QStringLiteral("t1"), QStringLiteral("Runs"), false, {}, {}, {}, false});
    }));
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(store.error(), TrainingTypesStore::errorText());
    // The catalogue stays as it was last read.
    EXPECT_EQ(idsOf(store.types()), (QStringList{"t1", "t2"}));
    // The update's own answer said "Runs", but the store takes its types from the list route and
    // does not patch them from that answer, so the old name stays until a load succeeds.
    EXPECT_EQ(store.types().first().name, QStringLiteral("Running"));
    EXPECT_FALSE(store.isLoading());
}

// The third field of the body decides whether the sheet mapping is mentioned. When false, "E" and
// "minutes" are left out of the request; when true, empty values go out as explicit nulls, which
// is how a mapping is cleared. The last field clears the category and wins over a category given
// beside it, so "Cardio" is not sent in that case.
TEST(TrainingTypesStoreTest, AnUpdateStatesOnlyWhatItChanges) {
    struct Case {
        const char* what;
        UpdateTrainingTypeBody body;
        QJsonObject sent;
    };
    const QList<Case> cases{
        {"mapping left alone",
         {"t1", "Run", false, "E", "minutes", std::nullopt, false},
         {{"typeId", "t1"}, {"name", "Run"}}},
        {"mapping cleared",
         {"t1", std::nullopt, true, std::nullopt, std::nullopt, std::nullopt, false},
         {{"typeId", "t1"},
          {"sheetColumn", QJsonValue::Null},
          {"sheetValueKind", QJsonValue::Null}}},
        {"category cleared",
         {"t1", std::nullopt, false, std::nullopt, std::nullopt, "Cardio", true},
         {{"typeId", "t1"}, {"clearCategory", true}}},
        {"category set",
         {"t1", std::nullopt, false, std::nullopt, std::nullopt, "Cardio", false},
         {{"typeId", "t1"}, {"category", "Cardio"}}},
    };
    for (const Case& c : cases) {
        DayScreenWorld world;
        world.answer("/api/tools/list-training-types", 200, catalogue());
        world.answer("/api/tools/update-training-type", 200, {{"type", type("t1", "Run")}});
        TrainingTypesStore store(&world.api);
        // The lambda captures its own copy, so the request does not depend on the loop's reference
        // to the case.
        const UpdateTrainingTypeBody body = c.body;
        EXPECT_TRUE(await(store.mutate([body](APIClient& api) {
            return TrainingTypesStore::postUpdateType(api, body);
        }))) << c.what;
        const auto sent = world.requestsTo("/api/tools/update-training-type");
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]), c.sent) << c.what;
    }
}

// Two loads overlap and the first is answered last, with a shorter list. If the store took
// whichever answer arrived last, "new" would vanish again.
TEST(TrainingTypesStoreTest, AnOlderAnswerNeverHidesANewerOne) {
    DayScreenWorld world;
    // Shared with the route's handler, so the gate lives as long as either side needs it. It is
    // opened once in the test and again when the guard below goes out of scope, so opening it
    // twice has to be harmless.
    auto firstAnswer = std::make_shared<Gate>();
    // However the test ends, the server's thread is let go.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(firstAnswer.get(),
                                                         [](Gate* gate) { gate->open(); });
    // Atomic because the handler counts on the server's thread while the test polls from its own.
    std::atomic<int> calls = 0;
    world.backend.on(
        "POST", "/api/tools/list-training-types",
        [&calls, firstAnswer](const FakeBackend::Request&) {
            if (++calls == 1) {
                firstAnswer->wait(); // the older load answers last
                return FakeBackend::Response::json(200, R"({"types":[{"id":"old","name":"Old"}]})");
            }
            return FakeBackend::Response::json(
                200, R"({"types":[{"id":"old","name":"Old"},{"id":"new","name":"New"}]})");
        });
    TrainingTypesStore store(&world.api);
    OwnedTask first = store.load();
    // The second load may start only after the first has reached the server. Otherwise the second
    // could arrive as call 1 and be the one held back, and the roles would be swapped.
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    await(store.load());
    EXPECT_EQ(idsOf(store.types()), (QStringList{"old", "new"}));
    firstAnswer->open();
    // Waiting for the first task makes sure that its late answer was really processed before the
    // list is compared again.
    await(std::move(first));
    EXPECT_EQ(idsOf(store.types()), (QStringList{"old", "new"}));
    EXPECT_FALSE(store.isLoading());
}
