/*
 * Reads one search term and its candidate foods from JSON, using read for required keys and
 * readIfPresent for optional ones.
 */
#include "net/ParseFoodSearchOutput.h"

ParseFoodSearchOutput::Candidate
ParseFoodSearchOutput::Candidate::fromJson(const JsonReader& json) {
    // The values fill the members in declaration order. The four doubles stand side by side, so
    // swapping two would compile and silently mix up the nutrients.
    return {json.read<QString>(QStringLiteral("foodId")),
            json.read<QString>(QStringLiteral("name")),
            json.readIfPresent<QString>(QStringLiteral("brand")),
            json.read<double>(QStringLiteral("kcalPer100g")),
            json.read<double>(QStringLiteral("proteinG")),
            json.read<double>(QStringLiteral("carbsG")),
            json.read<double>(QStringLiteral("fatG")),
            json.read<QString>(QStringLiteral("source")),
            json.read<bool>(QStringLiteral("isMine"))};
}

ParseFoodSearchOutput::Term ParseFoodSearchOutput::Term::fromJson(const JsonReader& json) {
    // A missing quantity stays empty and is not turned into 0 g.
    return {json.read<QString>(QStringLiteral("term")),
            json.readIfPresent<double>(QStringLiteral("quantityG")),
            json.read<QList<Candidate>>(QStringLiteral("candidates")),
            json.readIfPresent<QString>(QStringLiteral("preselectedFoodId"))};
}
