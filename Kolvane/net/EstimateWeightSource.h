#pragma once

#include "net/StrictEnumCoding.h"

// Where an estimate's portion weight came from. Read strictly.
enum class EstimateWeightSource {
    measured,   // "measured"
    userStated, // "user_stated"
    estimated   // "estimated"
};

QString toString(EstimateWeightSource source);
std::optional<EstimateWeightSource> estimateWeightSourceFromString(const QString& text);

template <>
struct JsonCoding<EstimateWeightSource>
    : StrictEnumCoding<EstimateWeightSource, estimateWeightSourceFromString> {};
