#pragma once

#include "net/JsonReader.h"

#include <QMap>

#include <optional>

// Proposed gram amounts for the entries of one meal. Read strictly.
struct ProposeMealPlanPreview {
    struct Proposal {
        QString entryId;
        double amountG = 0; // may have a fraction

        static Proposal fromJson(const JsonReader& json) {
            return {json.read<QString>(QStringLiteral("entryId")),
                    json.read<double>(QStringLiteral("amountG"))};
        }
        friend bool operator==(const Proposal&, const Proposal&) = default;
    };

    struct Totals {
        double kcal = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;

        static Totals fromJson(const JsonReader& json) {
            return {json.read<double>(QStringLiteral("kcal")),
                    json.read<double>(QStringLiteral("proteinG")),
                    json.read<double>(QStringLiteral("carbsG")),
                    json.read<double>(QStringLiteral("fatG"))};
        }
        friend bool operator==(const Totals&, const Totals&) = default;
    };

    QList<Proposal> proposals;
    std::optional<Totals> totalsAfter;
    bool feasible = false; // false: close to the targets, not exactly on them

    // The amounts as the meal-entry update takes them: whole grams (halves
    // away from zero), at least 1 g, keyed by entry; a later proposal for the
    // same entry replaces an earlier one.
    QMap<QString, qint64> wholeGramAmounts() const;

    static ProposeMealPlanPreview fromJson(const JsonReader& json) {
        return {json.read<QList<Proposal>>(QStringLiteral("proposals")),
                json.readIfPresent<Totals>(QStringLiteral("totalsAfter")),
                json.read<bool>(QStringLiteral("feasible"))};
    }
    friend bool operator==(const ProposeMealPlanPreview&, const ProposeMealPlanPreview&) = default;
};
