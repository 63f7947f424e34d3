#pragma once

#include <QString>

#include <optional>

// A memory the assistant proposes to keep.
struct ProposeMemoryOutput {
    QString chipText;
    QString kind;
    QString value;
    QString source;
    std::optional<QString> confidence;
    friend bool operator==(const ProposeMemoryOutput&, const ProposeMemoryOutput&) = default;
};
