/*
 * Turns proposed amounts into whole grams per entry.
 */
#include "net/ProposeMealPlanPreview.h"

#include <algorithm>
#include <cmath>

QMap<QString, qint64> ProposeMealPlanPreview::wholeGramAmounts() const {
    QMap<QString, qint64> amounts;
    for (const Proposal& proposal : proposals) {
        // Converting NaN or infinity to an integer is undefined, so such a proposal adds no
        // amount.
        if (!std::isfinite(proposal.amountG))
            continue;
        const auto whole = static_cast<qint64>(std::round(proposal.amountG));
        // 0.4 rounds to 0 and is raised to 1; 2.5 becomes 3.
        amounts.insert(proposal.entryId, std::max<qint64>(whole, 1));
    }
    return amounts;
}
