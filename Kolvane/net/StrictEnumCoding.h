#pragma once

#include "net/JsonReader.h"

#include <optional>

// Reads an enumeration from its raw text with no catch-all case: any other
// text fails the decoding as corrupted data.
template <class Enum, std::optional<Enum> (*FromString)(const QString&)>
struct StrictEnumCoding {
    static Enum read(const JsonReader& reader) {
        const QString text = reader.toString();
        if (const std::optional<Enum> value = FromString(text))
            return *value;
        reader.failCorrupted(
            QStringLiteral("Cannot initialize from invalid String value %1").arg(text));
    }
    static QString typeName() { return QStringLiteral("String"); }
};
