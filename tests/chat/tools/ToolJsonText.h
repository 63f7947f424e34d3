#pragma once

#include "net/JSONValue.h"
#include "net/JsonReader.h"

#include <QByteArray>

#include <optional>

// A tool part's input or output as the stream would bring it, from JSON text.
inline JSONValue toolJson(const QByteArray& text) {
    return JSONValue::fromJson(JsonReader::parse(text));
}

// An input that may be left out: an empty text gives none.
inline std::optional<JSONValue> toolInput(const QByteArray& text) {
    if (text.isEmpty())
        return std::nullopt;
    return toolJson(text);
}
