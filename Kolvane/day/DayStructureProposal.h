#pragma once

#include "day/DayState.h"
#include "day/ProposedSlot.h"
#include "day/TrainingTypeItem.h"

#include <QList>

#include <optional>

// A first draft of the user's day structure from what the backend knows of
// one day: a meal slot per meal type of the plan, a morning checkup when the
// day has checkup fields, a training slot when the user trains. A day without
// plan entries proposes nothing. Pure functions; every call makes new ids.
namespace DayStructureProposal {

QList<ProposedSlot> propose(const DayState& day,
                            const std::optional<QList<TrainingTypeItem>>& trainingTypes = {});
// One slot per meal type (first spelling kept), breakfast, lunch, snack,
// dinner first, then the others in order of first appearance.
QList<ProposedSlot> mealSlots(const QList<DayPlanEntry>& entries);
bool includesTraining(const DayState& day,
                      const std::optional<QList<TrainingTypeItem>>& trainingTypes);
// Checkups first, then by time, timed before untimed, then by position.
QList<ProposedSlot> ordered(QList<ProposedSlot> items);

} // namespace DayStructureProposal
