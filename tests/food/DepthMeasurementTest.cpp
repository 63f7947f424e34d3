// The volume of food in a depth frame, on synthetic frames of a camera held
// straight above a flat table: world height = camera height - depth.

#include "food/DepthMeasurement.h"

#include "support/LogCapture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr int kSide = 100;
constexpr float kCameraHeight = 0.5f; // above the table
constexpr float kFocal = 200;
const QString kCategory = QStringLiteral("com.kolvane.app.DepthCapture");

// A 100 x 100 map of the table seen from 0.5 m; the camera's -Z points down.
DepthSnapshot tableSnapshot() {
    DepthSnapshot s;
    s.width = kSide;
    s.height = kSide;
    s.depth.assign(std::size_t(kSide * kSide), kCameraHeight);
    s.fx = s.fy = kFocal;
    s.cx = s.cy = kSide / 2.0f;
    // Columns: camera X = world X, camera Y = world -Z, camera Z = world +Y.
    s.cameraTransform = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, kCameraHeight, 0, 1};
    return s;
}

float& at(DepthSnapshot& s, int u, int v) {
    return s.depth[std::size_t(v * s.width + u)];
}

// The counts in the summary line: surface candidates and food samples.
struct Summary {
    long all = -1;
    long food = -1;
};

Summary summaryOf(const LogCapture& log) {
    static const QRegularExpression pattern(QStringLiteral("all=(\\d+) food=(\\d+)"));
    for (const QString& line : log.texts(kCategory)) {
        const auto match = pattern.match(line);
        if (match.hasMatch())
            return {match.captured(1).toLong(), match.captured(2).toLong()};
    }
    return {};
}

// Food box: columns and rows 23..76 (|i/99 - 0.5| <= 0.275), 54 x 54.
constexpr long kFoodPixels = 54 * 54;
// Surface: the food rows out to |u/99 - 0.5| <= 0.41 (columns 9..90), and the
// full width of rows 9..22 and 77..90.
constexpr long kSurfacePixels = 54 * 82 + 28 * kSide;

TEST(DepthMeasurementTest, ABoxOnTheTableMeasuresItsVolume) {
    DepthSnapshot s = tableSnapshot();
    // A 20 x 20 pixel block 5 cm high in the middle of the plate.
    const float top = kCameraHeight - 0.05f;
    for (int v = 40; v < 60; ++v)
        for (int u = 40; u < 60; ++u)
            at(s, u, v) = top;
    LogCapture log;
    const auto result = DepthMeasurement::measure(s);
    ASSERT_TRUE(result.has_value());
    // Each pixel covers d^2 / (fx fy) square metres at its depth.
    const double expected = 400 * 0.05 * (top * top) / (kFocal * kFocal) * 1e6;
    EXPECT_NEAR(result->volumeMl, expected, 0.01 * expected);
    EXPECT_EQ(result->sampleCount, kFoodPixels); // the table around it counts as food too
    const Summary summary = summaryOf(log);
    EXPECT_EQ(summary.all, kSurfacePixels);
    EXPECT_EQ(summary.food, kFoodPixels);
    EXPECT_EQ(log.texts(kCategory).size(), 1);
}

TEST(DepthMeasurementTest, MalformedFramesGiveNothingAndSayNothing) {
    LogCapture log;
    DepthSnapshot shortDepth = tableSnapshot();
    shortDepth.depth.pop_back();
    EXPECT_FALSE(DepthMeasurement::measure(shortDepth));
    DepthSnapshot empty = tableSnapshot();
    empty.width = 0;
    EXPECT_FALSE(DepthMeasurement::measure(empty));
    EXPECT_TRUE(log.texts(kCategory).isEmpty());
}

TEST(DepthMeasurementTest, TooLittleFoodIsAbortedAtTwoHundredSamples) {
    for (const long kept : {199L, 200L}) {
        DepthSnapshot s = tableSnapshot();
        long left = kept;
        for (int v = 23; v <= 76; ++v)
            for (int u = 23; u <= 76; ++u)
                if (left-- <= 0)
                    at(s, u, v) = std::numeric_limits<float>::quiet_NaN();
        LogCapture log;
        DepthMeasurement::measure(s);
        const QStringList lines = log.texts(kCategory);
        ASSERT_FALSE(lines.isEmpty());
        if (kept == 199)
            EXPECT_EQ(lines.first(), QStringLiteral("measure aborted: food samples 199 < 200"));
        else
            EXPECT_EQ(summaryOf(log).food, 200);
    }
}

TEST(DepthMeasurementTest, WhichDepthsAndPixelsCount) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int u, v;
        float depth;
        long all, food;
    };
    const Case cases[] = {
        {"0.1 m is near enough", 50, 50, 0.1f, kSurfacePixels, kFoodPixels},
        {"2.5 m is far enough", 50, 50, 2.5f, kSurfacePixels, kFoodPixels},
        {"0.0999 m is too near", 50, 50, 0.0999f, kSurfacePixels - 1, kFoodPixels - 1},
        {"2.5001 m is too far", 50, 50, 2.5001f, kSurfacePixels - 1, kFoodPixels - 1},
        {"infinity", 50, 50, inf, kSurfacePixels - 1, kFoodPixels - 1},
        {"not a number", 50, 50, nan, kSurfacePixels - 1, kFoodPixels - 1},
        {"a band row counts at the map's edge", 0, 15, nan, kSurfacePixels - 1, kFoodPixels},
        {"a food row ends at 0.41", 95, 50, nan, kSurfacePixels, kFoodPixels},
        {"rows beyond 0.41 count nowhere", 50, 5, nan, kSurfacePixels, kFoodPixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DepthSnapshot s = tableSnapshot();
        at(s, c.u, c.v) = c.depth;
        LogCapture log;
        DepthMeasurement::measure(s);
        const Summary summary = summaryOf(log);
        EXPECT_EQ(summary.all, c.all);
        EXPECT_EQ(summary.food, c.food);
    }
}

TEST(DepthMeasurementTest, ConfidenceCountsOnlyWhenItCoversTheMap) {
    DepthSnapshot s = tableSnapshot();
    s.confidence.assign(s.depth.size(), 2);
    for (int u = 30; u < 40; ++u)
        s.confidence[std::size_t(50 * kSide + u)] = 0; // low: skipped
    s.confidence[std::size_t(50 * kSide + 45)] = 1;    // medium: kept
    LogCapture log;
    DepthMeasurement::measure(s);
    EXPECT_EQ(summaryOf(log).food, kFoodPixels - 10);

    s.confidence.pop_back(); // no longer the map's size: ignored
    log.clear();
    DepthMeasurement::measure(s);
    EXPECT_EQ(summaryOf(log).food, kFoodPixels);
}

TEST(DepthMeasurementTest, AFlatTableIsRejectedAfterItsSummary) {
    LogCapture log;
    EXPECT_FALSE(DepthMeasurement::measure(tableSnapshot()));
    const QStringList lines = log.texts(kCategory);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("measure planeSource=lowMode all=")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("planeY=0.000m height_p50=0.0cm")));
    EXPECT_EQ(lines[1], QStringLiteral("measure rejected volumeMl=0 outside sane range"));
}

TEST(DepthMeasurementTest, SurfaceHeightAndPercentiles) {
    // All equal: that height.
    EXPECT_FLOAT_EQ(DepthMeasurement::lowMode(std::vector<float>(250, 0.3f)), 0.3f);
    // A well-filled band above a sparse low tail: the band's mean.
    std::vector<float> heights(200, 0.1f);
    for (int i = 0; i < 10; ++i)
        heights.push_back(0.0f);
    EXPECT_NEAR(DepthMeasurement::lowMode(heights), 0.1f, 1e-6);
    // No bin reaches 30: the lowest bin, with what lies up to a bin above it.
    std::vector<float> sparse(10, 0.0f);
    sparse.insert(sparse.end(), 10, 0.003f);
    for (int i = 1; i <= 50; ++i)
        sparse.insert(sparse.end(), 2, 0.02f * float(i));
    EXPECT_NEAR(DepthMeasurement::lowMode(sparse), 0.0015f, 1e-6);

    const std::vector<float> ten = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_FLOAT_EQ(DepthMeasurement::percentile(ten, 0.5), 5); // 4.5 rounds away from zero
    EXPECT_FLOAT_EQ(DepthMeasurement::percentile(ten, 0.95), 9);
    EXPECT_FLOAT_EQ(DepthMeasurement::percentile(ten, 0), 0);
}

} // namespace
