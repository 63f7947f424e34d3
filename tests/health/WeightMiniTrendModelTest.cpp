/*
 * Checks the small weight trend at two levels. weekChange() is a pure calculation over finished
 * points, while the model chooses its weigh-ins from the shared history or, as long as that is
 * empty, from the shown day's recentWeights. The second test holds the history answer back to see
 * the fallback first and the switch afterwards.
 */
#include "health/WeightMiniTrendModel.h"

#include "cache/LocalCache.h"
#include "day/DayScreenWorld.h"
#include "health/WeightHistoryStore.h"
#include "support/Await.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

// The compact trend over the shared history and the shown day.

namespace {

// Leaves the createdAt key out entirely when none is given, so such a weigh-in is timed by
// loggedAt.
QJsonObject weighIn(const QString& id, double kg, const QString& loggedAt,
                    const std::optional<QString>& createdAt = std::nullopt) {
    QJsonObject json{{"id", id}, {"weightKg", kg}, {"loggedAt", loggedAt}};
    if (createdAt)
        json.insert("createdAt", *createdAt);
    return json;
}

std::string array(const QJsonArray& list) {
    return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();
}

// The history store is given the cache's address, so the cache must be declared first.
struct MiniTrendWorld : DayScreenWorld {
    LocalCache localCache{sandbox.path("data/LocalCache.store"), &defaults, clock};
    WeightHistoryStore history{&api, &localCache};
};

// Scale and trend weight are equal here, so the expected changes hold whichever of the two is
// compared.
WeightPoint point(int day, double kg) {
    return {QUuid::createUuid(), QDate(2025, 3, day).startOfDay(), kg, kg};
}

} // namespace

TEST(WeightMiniTrendModelTest, WeekChangeComparesWithTheWeeksFirstDayOrElseTheFirst) {
    struct Case {
        QList<WeightPoint> points;
        std::optional<double> change;
    };
    // The week reaches seven days back from the last point, that day included. With the last on
    // the 30th it starts on the 23rd, so the first point inside is the 25th and 79.4 - 79 gives
    // 0.4. In the third case only the 20th itself lies in the week, so the very first point is
    // used: 78.5 - 80 = -1.5.
    const Case cases[] = {
        {{}, std::nullopt},
        {{point(1, 80)}, std::nullopt},
        {{point(1, 80), point(20, 78.5)}, -1.5},                                 // week holds one
        {{point(10, 80), point(25, 79), point(27, 78.6), point(30, 79.4)}, 0.4}, // from the 25th
        {{point(23, 80), point(30, 79)}, -1.0},                                  // the 23rd is in
    };
    for (const Case& c : cases) {
        const auto change = WeightMiniTrendModel::weekChange(c.points);
        ASSERT_EQ(change.has_value(), c.change.has_value());
        if (change) {
            EXPECT_NEAR(*change, *c.change, 1e-9);
        }
    }
}

TEST(WeightMiniTrendModelTest, FallsBackToTheDaysWeighInsUntilTheHistoryArrives) {
    MiniTrendWorld world;
    const QString today = world.today();
    QJsonObject day = DayJson::day(today);
    // Two different days make a trend: 79.6 - 80 gives the -0.4 kg expected before the history
    // arrives.
    day.insert("recentWeights", QJsonArray{weighIn("a", 80, world.offset(-3)),
                                           weighIn("b", 79.6, today + "T06:00:00Z")});
    world.show(day);
    Gate gate;
    world.backend.on("POST", "/api/tools/get-weight-history", [&](const FakeBackend::Request&) {
        gate.wait();
        // Three on one day: one point, so no trend; the latest comes from an
        // old weigh-in entered today.
        return FakeBackend::Response::json(
            200,
            array({weighIn("c", 81, today + "T05:00:00Z"), weighIn("d", 80.5, today),
                   weighIn("e", 82, today + "T07:00:00Z"),
                   weighIn("f", 90, world.offset(-42), world.clock.now().toString(Qt::ISODate))}));
    });
    WeightMiniTrendModel model(&world.history, &world.dayState, &world.clock);
    EXPECT_TRUE(model.hasTrend());
    EXPECT_EQ(model.latestText(), "79.6 kg");
    EXPECT_EQ(model.weekChangeText(), "-0.4 kg");
    // A second refresh() during a running one would make the store ask again afterwards. The
    // single request counted at the end shows that a repeated appear() does not lead to that.
    model.appear();
    model.appear();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !world.history.history().isEmpty(); }));
    EXPECT_FALSE(model.hasTrend());
    // 90.0 was logged 42 days ago but created now, and the creation time decides which weigh-in is
    // the latest.
    EXPECT_EQ(model.latestText(), "90.0 kg");
    EXPECT_EQ(world.requestsTo("/api/tools/get-weight-history").size(), 1u);
}
