/*
 * Estimates how much food lies in the middle of a depth frame. `measure` turns each accepted pixel
 * into a world height, gets the level of the supporting surface from `lowMode`, then adds up
 * height above that level times the area each food pixel covers. `percentile` only feeds the log
 * line. No state is kept between calls, and a frame that fails a check yields nothing rather than
 * a doubtful number.
 */
#include "food/DepthMeasurement.h"

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcDepthCapture, "com.kolvane.app.DepthCapture")

namespace {

// Depths, heights and the bin width below are in metres.
constexpr int kMinFoodSamples = 200;
constexpr float kMinDepth = 0.1f;
constexpr float kMaxDepth = 2.5f;
constexpr float kBinWidth = 0.005f;
constexpr int kMaxBins = 400;
constexpr int kMinPeakThreshold = 30;
constexpr float kMinFoodHeight = 0.004f;
constexpr double kMinVolumeMl = 10;
constexpr double kMaxVolumeMl = 3000;

} // namespace

// Builds a histogram of heights and takes the lowest bin that is well filled, not the fullest one,
// so a large flat area of food above the surface does not win. The mean around that bin then gives
// a finer value than the bin width.
float DepthMeasurement::lowMode(const std::vector<float>& heights) {
    if (heights.empty())
        return 0;
    std::vector<float> sorted = heights;
    std::sort(sorted.begin(), sorted.end());
    const float lo = sorted.front();
    const float hi = sorted.back();
    if (!(hi - lo > 0))
        return lo;

    // A spread of 0.052 m gives 10.4, so 11 bins. The cap of 400 bins covers 2 m; greater heights
    // fall into the last bin.
    const int binCount =
        std::clamp(static_cast<int>(std::ceil((hi - lo) / kBinWidth)), 1, kMaxBins);
    std::vector<int> bins(static_cast<std::size_t>(binCount), 0);
    for (const float y : sorted) {
        // The highest value can compute to `binCount` itself, one past the end, hence the clamp.
        const int k = std::clamp(static_cast<int>((y - lo) / kBinWidth), 0, binCount - 1);
        ++bins[static_cast<std::size_t>(k)];
    }
    const int peak = *std::max_element(bins.begin(), bins.end());
    // A fullest bin of 500 asks for 250 heights, one of 40 still asks for 30. If no bin reaches
    // the threshold, `chosen` stays 0 and the lowest band is used.
    const int threshold = std::max(static_cast<int>(peak * 0.5), kMinPeakThreshold);
    int chosen = 0;
    for (int k = 0; k < binCount; ++k) {
        if (bins[static_cast<std::size_t>(k)] >= threshold) {
            chosen = k;
            break;
        }
    }
    const float base = lo + static_cast<float>(chosen) * kBinWidth;
    double sum = 0;
    int count = 0;
    for (const float y : sorted) {
        // The window runs from one bin below the chosen bin to one bin above it: a base of 0.700
        // averages 0.695 to 0.710.
        if (y >= base - kBinWidth && y <= base + 2 * kBinWidth) {
            sum += y;
            ++count;
        }
    }
    // The chosen bin's own heights always lie in the window, so count > 0.
    return count > 0 ? static_cast<float>(sum / count) : lo;
}

float DepthMeasurement::percentile(const std::vector<float>& heights, double p) {
    if (heights.empty())
        return 0;
    std::vector<float> sorted = heights;
    std::sort(sorted.begin(), sorted.end());
    const auto last = static_cast<double>(sorted.size() - 1);
    // With 200 heights and p = 0.95, 189.05 rounds to index 189. The clamp holds a p outside 0 to
    // 1 at the ends.
    const auto index = static_cast<std::ptrdiff_t>(std::clamp(std::round(p * last), 0.0, last));
    return sorted[static_cast<std::size_t>(index)];
}

std::optional<DepthMeasurement> DepthMeasurement::measure(const DepthSnapshot& s) {
    if (s.width < 1 || s.height < 1 ||
        s.depth.size() != static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height))
        return std::nullopt;
    // A confidence map of another size, an empty one included, is ignored and does not reject the
    // frame.
    const bool useConfidence = s.confidence.size() == s.depth.size();

    std::vector<float> surface;
    std::vector<float> food;
    std::vector<float> footprint;
    surface.reserve(8192);
    food.reserve(4096);
    footprint.reserve(4096);

    // Halved because pixels are compared by their distance from the centre: 0.55 accepts up to
    // 0.275 either side.
    const float a = s.foodBoxFraction * 0.5f;
    const float b = s.planeBoxFraction * 0.5f;
    const auto& t = s.cameraTransform;
    // A one-pixel-wide map has its only column at the centre.
    const float uSpan = s.width > 1 ? static_cast<float>(s.width - 1) : 1.0f;
    const float vSpan = s.height > 1 ? static_cast<float>(s.height - 1) : 1.0f;

    for (int v = 0; v < s.height; ++v) {
        const float nv = s.height > 1 ? std::abs(static_cast<float>(v) / vSpan - 0.5f) : 0.0f;
        if (nv > a && nv > b)
            continue;
        const bool foodRow = nv <= a;
        for (int u = 0; u < s.width; ++u) {
            bool isFood = false;
            if (foodRow) {
                const float nu =
                    s.width > 1 ? std::abs(static_cast<float>(u) / uSpan - 0.5f) : 0.0f;
                if (nu > b)
                    continue;
                isFood = nu <= a;
            }
            const std::size_t index = static_cast<std::size_t>(v) * s.width + u;
            if (useConfidence && s.confidence[index] == 0)
                continue;
            const float d = s.depth[index];
            if (!std::isfinite(d) || d < kMinDepth || d > kMaxDepth)
                continue;

            // Pinhole back-projection into camera space, where the view runs along -Z and +Y is
            // up; image rows grow downwards, so `py` and `pz` are negated.
            const float px = d * (static_cast<float>(u) - s.cx) / s.fx;
            const float py = -d * (static_cast<float>(v) - s.cy) / s.fy;
            const float pz = -d;
            // Only the world Y is needed, which is the second row of the column-major matrix:
            // elements 1, 5, 9 and 13.
            const float y = t[1] * px + t[5] * py + t[9] * pz + t[13];
            surface.push_back(y);
            if (isFood) {
                food.push_back(y);
                // The area one pixel covers at depth d: at 0.4 m with both focal lengths 200 it is
                // 0.16 / 40000, or 4 square millimetres.
                footprint.push_back(d * d / (s.fx * s.fy));
            }
        }
    }

    if (food.size() < static_cast<std::size_t>(kMinFoodSamples)) {
        qCInfo(lcDepthCapture, "measure aborted: food samples %ld < %ld",
               static_cast<long>(food.size()), static_cast<long>(kMinFoodSamples));
        return std::nullopt;
    }

    const float planeY = lowMode(surface);
    std::vector<float> heights(food.size());
    double volume = 0;
    for (std::size_t i = 0; i < food.size(); ++i) {
        heights[i] = food[i] - planeY;
        // Heights of 4 mm or less add no volume, so noise in the surface does not build up, but
        // they still count in the percentiles and the sample count.
        if (heights[i] > kMinFoodHeight)
            volume += static_cast<double>(heights[i]) * static_cast<double>(footprint[i]);
    }
    const double volumeMl = volume * 1'000'000.0;

    const double p50 = percentile(heights, 0.5) * 100.0;
    const double p95 = percentile(heights, 0.95) * 100.0;
    const double maxHeight = *std::max_element(heights.begin(), heights.end()) * 100.0;
    qCInfo(lcDepthCapture,
           "measure planeSource=%s all=%ld food=%ld planeY=%.*fm height_p50=%.*fcm "
           "height_p95=%.*fcm height_max=%.*fcm volumeMl=%.*f grams@0.80=%.*f",
           "lowMode", static_cast<long>(surface.size()), static_cast<long>(food.size()), 3,
           static_cast<double>(planeY), 1, p50, 1, p95, 1, maxHeight, 0, volumeMl, 0,
           volumeMl * 0.80);

    // Written as a negated range so that a NaN volume is rejected too.
    if (!(volumeMl >= kMinVolumeMl && volumeMl <= kMaxVolumeMl)) {
        qCInfo(lcDepthCapture, "measure rejected volumeMl=%.*f outside sane range", 0, volumeMl);
        return std::nullopt;
    }
    return DepthMeasurement{volumeMl, static_cast<int>(food.size())};
}
