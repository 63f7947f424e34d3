#pragma once

#include <QLoggingCategory>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcDepthCapture)

// One depth frame of a plate, copied out of the camera's frame: the input of
// a measurement. Pixel (u, v) sits at index v * width + u.
struct DepthSnapshot {
    std::vector<float> depth;             // metres
    std::vector<std::uint8_t> confidence; // 0 low, 1 medium, 2 high; empty: none
    int width = 0;
    int height = 0;
    float fx = 0, fy = 0, cx = 0, cy = 0;    // in depth-map pixels
    std::array<float, 16> cameraTransform{}; // camera to world, column-major; world +Y is up
    float foodBoxFraction = 0.55f;
    float planeBoxFraction = 0.82f;
};

// The volume of the food in the middle of a depth frame, measured above the
// surface it stands on.
struct DepthMeasurement {
    double volumeMl = 0;
    int sampleCount = 0;

    friend bool operator==(const DepthMeasurement&, const DepthMeasurement&) = default;

    // Nothing when the frame is malformed, holds too little food, or gives a
    // volume no plate holds. Pure; runs on any thread.
    static std::optional<DepthMeasurement> measure(const DepthSnapshot& snapshot);

    // The height of the surface: the mean around the lowest well-filled
    // 5 mm band of heights.
    static float lowMode(const std::vector<float>& heights);
    // The element at p * (n - 1), rounded half away from zero, of a sorted copy.
    static float percentile(const std::vector<float>& heights, double p);
};
