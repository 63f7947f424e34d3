#pragma once

#include "net/DecodingError.h"
#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QJsonValue>

#include <optional>
#include <type_traits>

// How every tool-card model reads a tool call's input or output: the value is
// written out as JSON (a number JSON cannot carry fails), then read strictly
// into the model's own record: an absent or null key is absent, a value of
// the wrong JSON type fails the whole read, and an integer field takes 3.0 as
// 3 but fails on 2.5. Any failure gives nothing; no error leaves the read.
namespace ToolJson {

// The value as a JSON object; nothing when it is not one or cannot be written.
std::optional<QJsonValue> object(const JSONValue& value);

template <class Read>
auto read(const JSONValue& value, Read&& readRecord)
    -> std::optional<std::invoke_result_t<Read, const JsonReader&>> {
    const std::optional<QJsonValue> json = object(value);
    if (!json)
        return std::nullopt;
    try {
        return readRecord(JsonReader(*json));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// `value` rounded to the nearest whole number, halves away from zero; nothing
// when it is not finite or does not fit a 64-bit signed integer.
std::optional<qint64> wholeNumber(double value);

// `value` rounded as wholeNumber does, held to the 64-bit range where a
// figure has no way to fail; 0 when it is not a number.
qint64 clampedWholeNumber(double value);

// Whole numbers of several values at once: false when any one of them fails.
template <class... Values>
bool allWhole(Values... values) {
    return (wholeNumber(values).has_value() && ...);
}

} // namespace ToolJson
