#pragma once

#include <QString>

#include <optional>

// Texts of a food estimate shared by the review screen and the chat card.
namespace EstimateTexts {

// "Calorie balance note. Computed from macros is 612 kcal vs stated 541
// kcal.", given the two figures as whole kilocalories; the deviation is not
// shown.
QString kcalBalanceNoteText(qint64 computedKcal, qint64 statedKcal);

// The name alone, or "name · brand" when the brand is present and not empty.
QString dupCandidateLabel(const QString& name, const std::optional<QString>& brand);

} // namespace EstimateTexts
