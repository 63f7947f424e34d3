#pragma once

#include "net/JsonReader.h"

// Energy and macros of an estimate, per 100 g or for the whole portion.
struct EstimateMacroSet {
    double kcal = 0;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;

    static EstimateMacroSet fromJson(const JsonReader& json) {
        return {json.read<double>(QStringLiteral("kcal")),
                json.read<double>(QStringLiteral("proteinG")),
                json.read<double>(QStringLiteral("carbsG")),
                json.read<double>(QStringLiteral("fatG"))};
    }
    friend bool operator==(const EstimateMacroSet&, const EstimateMacroSet&) = default;
};
