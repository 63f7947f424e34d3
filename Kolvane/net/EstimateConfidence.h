#pragma once

#include "net/StrictEnumCoding.h"

// How sure the backend is of a food estimate. Read strictly: a text other than
// these two fails the whole answer.
enum class EstimateConfidence {
    low,
    medium
};

QString toString(EstimateConfidence confidence);
std::optional<EstimateConfidence> estimateConfidenceFromString(const QString& text);

template <>
struct JsonCoding<EstimateConfidence>
    : StrictEnumCoding<EstimateConfidence, estimateConfidenceFromString> {};
