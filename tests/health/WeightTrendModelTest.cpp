/*
 * Covers what the weight trend screen and its neighbours show. Weigh-ins enter either through the
 * fake backend into the history store or as the shown day's recent ones. The trend model prefers
 * the history and uses the day only while the history is empty, whereas the row model is given the
 * day alone. The source badge is a plain lookup, and the sync switch is tested over a platform
 * health store that is unavailable.
 */
#include "health/WeightTrendModel.h"

#include "cache/LocalCache.h"
#include "day/DayKey.h"
#include "day/DayScreenWorld.h"
#include "health/AppleHealthSyncSectionModel.h"
#include "health/HealthKitService.h"
#include "health/HealthWeightSyncStore.h"
#include "health/WeightHistoryStore.h"
#include "health/WeightTrendRowModel.h"
#include "health/views/WeightSourceBadge.h"
#include "net/RestMutationSignal.h"
#include "platform/HealthStore.h"
#include "support/Await.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The trend screen's figures, the trend row's summary, the source badge's
// faces and the health sync block's switch, over real stores.

namespace {

// Source and creation time are left unset unless given, because an absent source is a case of its
// own in these tests.
DayState::WeightSample weighIn(const std::optional<QString>& id, double kg, const QString& loggedAt,
                               const std::optional<QString>& source = std::nullopt,
                               const std::optional<QString>& createdAt = std::nullopt) {
    DayState::WeightSample s;
    s.id = id;
    s.weightKg = kg;
    s.loggedAt = loggedAt;
    s.source = source;
    s.createdAt = createdAt;
    return s;
}

std::string array(const QList<DayState::WeightSample>& samples) {
    QJsonArray list;
    for (const auto& s : samples)
        list.append(s.toJson());
    return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();
}

// Members that take another's address come after it: the history after the cache, the health
// service after its store.
struct TrendWorld : DayScreenWorld {
    LocalCache localCache{sandbox.path("data/LocalCache.store"), &defaults, clock};
    WeightHistoryStore history{&api, &localCache};
    RestMutationSignal mutations;
    UnavailableHealthStore healthStore;
    HealthKitService health{&healthStore};

    // Takes a local time on a day counted from the fake clock's today and returns it as UTC text.
    // Converting from local time keeps the weigh-in on the intended day in whichever zone the
    // tests run.
    QString at(int days, const QString& time = QStringLiteral("08:00")) const {
        const QDate day = clock.now().toLocalTime().date().addDays(days);
        return QDateTime(day, QTime::fromString(time, QStringLiteral("HH:mm")))
            .toUTC()
            .toString(Qt::ISODate);
    }
    // The model receives pointers into this world, so it must be destroyed first; declaring it
    // after the world in a test is enough.
    std::unique_ptr<WeightTrendModel> makeTrend(WeightRange range = WeightRange::month) {
        return std::make_unique<WeightTrendModel>(
            WeightHistoryListModel::Services{&api, &history, &dayState, &mutations, &health,
                                             &clock},
            range);
    }
    // Goes through a real refresh and waits for it, so the history is in place when this returns.
    // A later call replaces the earlier answer and with it the whole history.
    void storeHistory(const QList<DayState::WeightSample>& samples) {
        backend.on("POST", "/api/tools/get-weight-history",
                   FakeBackend::Response::json(200, array(samples)));
        await(history.refresh());
    }
    // The shown day carries these recent weigh-ins.
    void showRecent(const QList<DayState::WeightSample>& samples) {
        // Replaces the whole shown day, so the recent weigh-ins of an earlier call do not add up
        // with these.
        QJsonObject day = DayJson::day(today());
        QJsonArray list;
        for (const auto& s : samples)
            list.append(s.toJson());
        day.insert("recentWeights", list);
        show(day);
    }
};

} // namespace

TEST(WeightTrendModelTest, FiguresCompareTheRangesDailyLowestWeights) {
    struct Case {
        const char* name;
        QList<std::pair<int, double>> weighIns; // days from today, kg
        QString average;
        QString difference;
        bool chart;
    };
    // Each day counts once, with its lowest weight: 80.0 and 80.4 on one day average 80.0 and
    // leave nothing to compare. For "up", (80.0 + 81.24) / 2 = 80.62 shows as 80.6 and the
    // difference 1.24 as +1.2. A change of -0.04 rounds to zero but keeps its sign, while no
    // change at all has none. Days 35 and 40 back lie outside the default month.
    const Case cases[] = {
        {"none", {}, "\u2014", "\u2014", false},
        {"one day", {{-3, 80.0}, {-3, 80.4}}, "80.0", "\u2014", false},
        {"up", {{-3, 80.0}, {-1, 81.24}}, "80.6", "+1.2", true},
        {"down", {{-3, 81.24}, {-1, 80.0}}, "80.6", "-1.2", true},
        {"level", {{-3, 80.0}, {-1, 80.0}}, "80.0", "0.0", true},
        {"a hair down", {{-3, 80.04}, {-1, 80.0}}, "80.0", "-0.0", true},
        {"outside the range", {{-40, 80.0}, {-35, 81.0}}, "\u2014", "\u2014", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps the weigh-ins of one from reaching the next.
        TrendWorld world;
        QList<DayState::WeightSample> samples;
        for (const auto& [days, kg] : c.weighIns)
            samples << weighIn(QString::number(samples.size()), kg, world.at(days));
        world.storeHistory(samples);
        auto trend = world.makeTrend();
        EXPECT_EQ(trend->averageText(), c.average);
        EXPECT_EQ(trend->differenceText(), c.difference);
        EXPECT_EQ(trend->hasChart(), c.chart);
        EXPECT_EQ(trend->dateSpanText().isEmpty(), trend->points().isEmpty());
        // The en dash joins two dates, so it may appear only when there is more than one point; a
        // single point shows one date.
        EXPECT_EQ(trend->dateSpanText().contains(QStringLiteral(" \u2013 ")),
                  trend->points().size() > 1);
    }
}

TEST(WeightTrendModelTest, TheDaysRecentWeighInsStandInUntilTheHistoryHasAny) {
    TrendWorld world;
    world.showRecent({weighIn("r1", 80, world.at(-2), "manual"),
                      weighIn("r2", 79, world.at(-1), "apple_health")});
    auto trend = world.makeTrend(WeightRange::week);
    QSignalSpy changed(trend.get(), &WeightTrendModel::changed);
    EXPECT_EQ(trend->points().size(), 2);
    EXPECT_EQ(trend->latestSource(), "apple_health");

    // The only stored weigh-in is 20 days old, outside the week. That tells the two sources apart:
    // falling back again, or merging, would leave points on the chart.
    world.storeHistory({weighIn("h", 82, world.at(-20), "manual")});
    // Only a lower bound, since the test does not fix how many signals one refresh causes.
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(trend->points().isEmpty()); // the history takes over, never merged
    EXPECT_EQ(trend->averageText(), "\u2014");
    EXPECT_EQ(trend->latestSource(), "manual"); // the latest may lie outside the range

    // The line is there for a typed or an imported weigh-in only: a scale's,
    // one without a source and any other source have none.
    for (const std::optional<QString>& source :
         {std::optional<QString>("ble_scale"), std::optional<QString>(),
          std::optional<QString>("garmin"), std::optional<QString>("")}) {
        // The older weigh-in is a manual one, so any source found below would mean that the model
        // had looked past the latest.
        world.storeHistory(
            {weighIn("h", 81, world.at(-3), "manual"), weighIn("s", 82, world.at(-2), source)});
        EXPECT_FALSE(trend->latestSource().has_value()) << source.value_or("none").toStdString();
    }
}

TEST(WeightTrendModelTest, TheRangeWidensTheHistoryAndAPointTapOpensItsDay) {
    TrendWorld world;
    world.backend.on("POST", "/api/tools/get-weight-history",
                     FakeBackend::Response::json(200, "[]"));
    auto trend = world.makeTrend();
    EXPECT_EQ(trend->list()->windowDays(), 30);
    // Three months widen the list to 90 days, and the week chosen next must not narrow it again:
    // the range and the list's window part ways here.
    trend->setRange(WeightRange::threeMonths);
    trend->setRange(WeightRange::week);
    EXPECT_EQ(trend->range(), WeightRange::week);
    EXPECT_EQ(trend->list()->windowDays(), 90);
    // 45 days back is outside the first window of 30 and the current range of 7, but inside the
    // widened 90. The history is empty, so the row has to exist for a day without weigh-ins.
    const QDate day = world.clock.now().toLocalTime().date().addDays(-45);
    // Returns the index of the day's row and also expands that day, both of which are checked
    // below.
    const int row = trend->selectDate(day.startOfDay());
    EXPECT_EQ(trend->list()->item(row).id, "day-" + DayKey::fromDate(day));
    EXPECT_TRUE(trend->list()->expanded().contains(DayKey::fromDate(day)));
}

TEST(WeightTrendModelTest, TheRowSummarisesTheShownDaysRecentWeighIns) {
    struct Case {
        // The tuples hold days from today, local time, weight and source; a time of "x" stands for
        // text that cannot be parsed.
        const char* name;
        QList<std::tuple<int, QString, double, std::optional<QString>>> weighIns;
        QString latest;
        QString change;
        std::optional<QString> source;
    };
    // The change compares the last day's lowest weight with that of the first day at most seven
    // days earlier, as in 72.4 - 73.2 = -0.8. At eight days, or with -30, -20 and 0, nothing else
    // lies in that week and the very first day is used: 83 - 83 is 0.0, where the day at -20 would
    // have given +1.0. A single day leaves the text empty.
    const Case cases[] = {
        {"nothing", {}, "", "", std::nullopt},
        {"unreadable only", {{0, "x", 80, "manual"}}, "", "", std::nullopt},
        // The weight is the day's lowest; the badge is the most recent
        // weigh-in's, a heavier one later that day.
        {"a scale weigh-in over a lower typed one",
         {{-6, "08:00", 73.2, "manual"},
          {0, "07:00", 72.4, "manual"},
          {0, "09:00", 80.0, "ble_scale"}},
         "72.4 kg",
         "-0.8 kg",
         "ble_scale"},
        {"the most recent weigh-in has no source",
         {{0, "07:00", 72.4, "manual"}, {0, "09:00", 73.0, std::nullopt}},
         "72.4 kg",
         "",
         std::nullopt},
        {"one day",
         {{0, "07:00", 82.4, "manual"}, {0, "20:00", 81.9, "apple_health"}},
         "81.9 kg",
         "",
         "apple_health"},
        {"two a day and six days before",
         {{-6, "08:00", 82.0, "manual"},
          {0, "07:00", 82.4, "manual"},
          {0, "20:00", 81.9, "ble_scale"}},
         "81.9 kg",
         "-0.1 kg",
         "ble_scale"},
        {"a week apart",
         {{-7, "08:00", 80, "manual"}, {0, "08:00", 81, "manual"}},
         "81.0 kg",
         "+1.0 kg",
         "manual"},
        {"eight days apart falls back to the first",
         {{-8, "08:00", 80, "manual"}, {0, "08:00", 80.04, std::nullopt}},
         "80.0 kg",
         "+0.0 kg",
         std::nullopt},
        {"-30, -20 and 0",
         {{-30, "08:00", 83, "manual"}, {-20, "08:00", 82, "manual"}, {0, "08:00", 83, "manual"}},
         "83.0 kg",
         "0.0 kg",
         "manual"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrendWorld world;
        QList<DayState::WeightSample> samples;
        for (const auto& [days, time, kg, source] : c.weighIns) {
            // The unreadable time keeps its weight and source, so the empty row expected for it
            // comes from the time alone.
            const QString at = time == "x" ? QStringLiteral("garbled") : world.at(days, time);
            samples << weighIn(QString::number(samples.size()), kg, at, source);
        }
        world.showRecent(samples);
        WeightTrendRowModel row(&world.dayState);
        // An empty expected text doubles as the mark for a row that has no weights to show.
        EXPECT_EQ(row.hasWeights(), !c.latest.isEmpty());
        EXPECT_EQ(row.latestText(), c.latest);
        EXPECT_EQ(row.changeText(), c.change);
        EXPECT_EQ(row.latestSource(), c.source);
        if (row.hasWeights()) {
            EXPECT_EQ(row.captionText(), "Latest");
        }
    }
}

TEST(WeightTrendModelTest, TheBadgeKnowsExactlyThreeSources) {
    EXPECT_EQ(WeightSourceBadge::look(QStringLiteral("apple_health"))->accessibleName,
              "Imported from Apple Health");
    EXPECT_EQ(WeightSourceBadge::look(QStringLiteral("apple_health"))->color, PulseColor::PulseBad);
    EXPECT_EQ(WeightSourceBadge::look(QStringLiteral("ble_scale"))->accessibleName,
              "Measured on a Bluetooth scale");
    EXPECT_EQ(WeightSourceBadge::look(QStringLiteral("manual"))->label, "Manual");
    // "Manual" with a capital is the badge's label, not a source value, so it is refused like an
    // absent or empty source.
    for (const std::optional<QString>& none :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("Manual")}) {
        EXPECT_FALSE(WeightSourceBadge::look(none).has_value());
        // An unknown source takes up no room, so a layout that asks for the size leaves no gap.
        EXPECT_TRUE(WeightSourceBadge::paintedSize(none, false).isEmpty());
    }
}

TEST(WeightTrendModelTest, TheSyncSwitchSpringsBackWithoutAHealthStore) {
    AppDataSandbox sandbox;
    UnavailableHealthStore store;
    HealthKitService service(&store);
    UserDefaults defaults(sandbox.path("data/UserDefaults.cbor"));
    // Starts as if sync had been on before, with an anchor stored, so that turning it off has
    // something to clear.
    defaults.setBool(HealthWeightSyncStore::enabledKey, true);
    defaults.setString(HealthWeightSyncStore::anchorKey, "anchor");
    HealthWeightSyncStore sync(&service, &defaults);
    AppleHealthSyncSectionModel section(&sync);
    EXPECT_TRUE(section.isEnabled());

    // Takes effect at once: the setting is written as false, not removed, and the anchor is
    // deleted. Turning it off by hand is not a denial, so no hint appears.
    section.setOn(false);
    EXPECT_FALSE(section.isEnabled());
    EXPECT_EQ(defaults.boolValue(HealthWeightSyncStore::enabledKey), false);
    EXPECT_FALSE(defaults.contains(HealthWeightSyncStore::anchorKey));
    EXPECT_FALSE(section.showDeniedHint());

    section.setOn(true);
    // Turning it on is asynchronous, so the switch is read only once the section is no longer
    // busy. By then it is off again, as there is no health data to be had.
    ASSERT_TRUE(waitUntil([&] { return !section.busy(); }));
    EXPECT_FALSE(section.isEnabled());
    EXPECT_TRUE(section.showDeniedHint());
    section.setOn(false); // turning it off keeps the hint
    EXPECT_TRUE(section.showDeniedHint());
    // The hint belongs to the section model and not to the sync store behind it, so a new section
    // over the same store starts without it.
    AppleHealthSyncSectionModel reopened(&sync);
    EXPECT_FALSE(reopened.showDeniedHint());
}
