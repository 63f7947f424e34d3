#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>
#include <optional>

// A decimal from outside (the backend, a measured duration) as a whole
// number: rounded half away from zero, or nothing when it is not finite or
// does not fit in 64 bits. Casting such a value straight to an integer is
// undefined behaviour.
inline std::optional<qint64> roundedInteger(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value);
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit || rounded < -limit)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}
