/*
 * Holds the parts the tool-card models share: turning a value into a JSON object before it is
 * read, and rounding doubles to 64-bit integers without overflow.
 */
#include "chat/tools/ToolJson.h"

#include "net/JsonWriter.h"

#include <cmath>
#include <limits>

std::optional<QJsonValue> ToolJson::object(const JSONValue& value) {
    QJsonValue json;
    try {
        json = value.toJson();
    } catch (const EncodingError&) {
        return std::nullopt;
    }
    if (!json.isObject())
        return std::nullopt;
    return json;
}

std::optional<qint64> ToolJson::wholeNumber(double value) {
    // The largest doubles on each side that still convert to a 64-bit integer.
    constexpr double lowest = -9223372036854775808.0;
    // The next double up is 2^63, one more than a qint64 can hold; doubles just below it lie 1024
    // apart.
    constexpr double highest = 9223372036854774784.0;
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value); // halves away from zero
    if (rounded < lowest || rounded > highest)
        return std::nullopt;
    return std::llround(value);
}

qint64 ToolJson::clampedWholeNumber(double value) {
    // NaN has to leave first, since it compares false with 0 and would otherwise end as the
    // maximum below.
    if (std::isnan(value))
        return 0;
    if (const auto whole = wholeNumber(value))
        return *whole;
    return value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}
