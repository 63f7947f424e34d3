#include "day/TrainingTypesStore.h"

#include "day/DayScreenWorld.h"
#include "support/Await.h"

#include <gtest/gtest.h>

// The training-type catalogue over the fake backend.

namespace {
QJsonObject catalogue() {
    return {{"types", QJsonArray{QJsonObject{{"id", "t1"},
                                             {"name", "Running"},
                                             {"category", "Cardio"},
                                             {"sheetValueKind", "minutes"}},
                                 QJsonObject{{"id", "t2"}, {"name", "Squats"}}}},
            {"categories", QJsonArray{"Cardio", "Strength"}}};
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
    const auto sent = world.requestsTo("/api/tools/list-training-types");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]), QJsonObject{});
}

TEST(TrainingTypesStoreTest, AFailedLoadKeepsWhatWasThereAndStillEndsLoaded) {
    struct Case {
        const char* what;
        int status;
        QJsonObject answer;
    };
    const QList<Case> cases{{"refused", 200, {{"error", "no catalogue"}}},
                            {"server error", 500, {}},
                            {"types missing", 200, {{"categories", QJsonArray{}}}}};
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
        EXPECT_TRUE(store.error().has_value()) << c.what;
    }
}
