#pragma once

#include "net/JsonReader.h"

#include <optional>

// A free-text or photo search parsed into food terms, each with its candidate
// foods. Read strictly: a missing required key anywhere fails the whole answer.
struct ParseFoodSearchOutput {
    struct Candidate {
        QString foodId;
        QString name;
        std::optional<QString> brand;
        double kcalPer100g = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
        QString source; // the backend's free-text origin
        bool isMine = false;

        static Candidate fromJson(const JsonReader& json);
        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    struct Term {
        QString term;
        std::optional<double> quantityG;
        QList<Candidate> candidates; // required, may be empty
        std::optional<QString> preselectedFoodId;

        static Term fromJson(const JsonReader& json);
        friend bool operator==(const Term&, const Term&) = default;
    };

    QList<Term> terms;

    static ParseFoodSearchOutput fromJson(const JsonReader& json) {
        return {json.read<QList<Term>>(QStringLiteral("terms"))};
    }
    friend bool operator==(const ParseFoodSearchOutput&, const ParseFoodSearchOutput&) = default;
};
