/*
 * Turns a day's slots, its record and the two tapped ids into the finished rows and footer of the
 * queue. derive first picks the active slot and the first later one, then gives each slot one row
 * kind, and that kind decides which of detail, completion, kcal, entries and card are filled. The
 * helpers read the slots and the record by const reference and keep nothing between calls. A day
 * without a record still gets its rows, with the figures left empty.
 */
#include "day/SlotQueue.h"

#include "day/SlotCardChrome.h"

namespace {

bool isAnswered(const DaySlotInstance& slot) {
    return slot.state == DaySlotState::done || slot.state == DaySlotState::skipped;
}

QList<DayPlanEntry> planEntries(const std::optional<DayState>& state) {
    // A missing record and a missing plan both read as an empty list, so callers need no check of
    // their own.
    if (!state || !state->plan)
        return {};
    return state->plan->entries;
}

} // namespace

std::optional<QString> SlotQueue::findActiveSlotId(const QList<DaySlotInstance>& slotList,
                                                   const std::optional<QString>& expandedSlotId) {
    // The opened slot wins even when it is already answered. An id that matches no slot falls
    // through to the first upcoming one, and with none of those left no slot is active.
    if (expandedSlotId) {
        for (const DaySlotInstance& slot : slotList) {
            if (slot.slotId == *expandedSlotId)
                return slot.slotId;
        }
    }
    for (const DaySlotInstance& slot : slotList) {
        if (slot.state == DaySlotState::upcoming)
            return slot.slotId;
    }
    return std::nullopt;
}

std::optional<QString> SlotQueue::answeredDetail(const DaySlotInstance& slot,
                                                 const std::optional<DayState>& state) {
    if (slot.state != DaySlotState::done || slot.slotType == DaySlotType::checkup)
        return std::nullopt;
    // The text lists the types of the day's whole training list, not of this slot alone: entries
    // of run and yoga give "run, yoga".
    if (slot.slotType == DaySlotType::training) {
        QStringList types;
        if (state && state->training) {
            for (const DayTrainingEntry& entry : *state->training)
                types.append(entry.type);
        }
        if (types.isEmpty())
            return std::nullopt;
        return types.join(QStringLiteral(", "));
    }
    QList<DayPlanEntry> eaten;
    // Only verified entries count here. With matching entries of 300 verified and 200 unverified
    // kcal the detail is "300 kcal", while plannedKcal gives 500 for the same slot.
    for (const DayPlanEntry& entry :
         SlotCardChrome::matchingPlanEntries(planEntries(state), slot)) {
        if (entry.verified)
            eaten.append(entry);
    }
    if (eaten.isEmpty())
        return std::nullopt;
    return QStringLiteral("%1 kcal").arg(SlotCardChrome::roundedKcalSum(eaten));
}

std::optional<qint64> SlotQueue::plannedKcal(const DaySlotInstance& slot,
                                             const std::optional<DayState>& state) {
    if (slot.slotType != DaySlotType::meal)
        return std::nullopt;
    const QList<DayPlanEntry> entries =
        SlotCardChrome::matchingPlanEntries(planEntries(state), slot);
    // No matching entry gives none rather than 0, so an unplanned meal differs from a planned one
    // of 0 kcal.
    if (entries.isEmpty())
        return std::nullopt;
    return SlotCardChrome::roundedKcalSum(entries);
}

std::optional<QString> SlotQueue::moveTarget(const DayPlanEntry& entry,
                                             const DaySlotInstance& slot) {
    const QString target = slot.mealType ? *slot.mealType : slot.name.toLower();
    // Case is dropped for the comparison alone. For a slot of meal type Lunch, an entry marked
    // lunch stays put and one marked dinner moves to Lunch, spelt as the slot has it. An entry
    // without a meal type gets the target in any case.
    if (entry.mealType && entry.mealType->toLower() == target.toLower())
        return std::nullopt;
    return target;
}

SlotQueue::Card SlotQueue::card(const DaySlotInstance& slot, const std::optional<DayState>& state) {
    Card card;
    // Without a day record the card keeps its defaults, with the checkup completion at untouched.
    if (!state)
        return card;
    card.availableTargetTypes = state->availableTargetTypes;
    card.activeTargetType = state->activeTargetType;
    if (slot.slotType == DaySlotType::training) {
        card.trainingSuggestion = state->trainingSuggestion;
        card.loggedTraining = state->training.value_or(QList<DayTrainingEntry>());
    } else if (slot.slotType == DaySlotType::checkup) {
        if (state->checkupFieldDefs)
            card.checkupSource = state->checkupFieldDefs->source;
        if (state->checkupToday)
            card.checkupCompletion = DayCheckupToday::completionForSlot(
                slot.checkupSlotKey, state->checkupToday->slots_);
    }
    return card;
}

SlotQueue SlotQueue::derive(const Input& input) {
    SlotQueue queue;
    // An empty slot list gives a wholly default queue: even the day-complete flag and the
    // unscheduled entries stay unset, whatever the record holds.
    if (input.slotList.isEmpty())
        return queue;
    queue.editDayRow = true;
    queue.activeSlotId = findActiveSlotId(input.slotList, input.expandedSlotId);
    // Finds the first upcoming slot besides the active one. With breakfast done and lunch and
    // dinner upcoming, lunch is active and dinner gets the label; once the user opens breakfast,
    // lunch gets it.
    for (const DaySlotInstance& slot : input.slotList) {
        if (slot.state == DaySlotState::upcoming && slot.slotId != queue.activeSlotId) {
            queue.firstLaterSlotId = slot.slotId;
            break;
        }
    }

    const std::optional<DayState>& state = input.state;
    const QList<DayPlanEntry> entries = planEntries(state);
    for (const DaySlotInstance& slot : input.slotList) {
        Row row;
        row.slot = slot;
        const bool active = queue.activeSlotId && slot.slotId == *queue.activeSlotId;
        const bool collapsed = input.collapsedSlotId && *input.collapsedSlotId == slot.slotId;
        // The order of the branches matters. Checkups come first, so a collapsed id never folds an
        // active one. Folding then needs an answered slot, so a collapsed upcoming slot stays
        // activeOpen with expanded false: a header without its card.
        if (active && slot.slotType == DaySlotType::checkup) {
            row.kind = RowKind::activeCheckupHeader;
            row.expanded = true;
        } else if (active && collapsed && isAnswered(slot)) {
            row.kind = RowKind::activeFolded;
        } else if (active) {
            row.kind = RowKind::activeOpen;
            row.expanded = !collapsed;
            row.entries = SlotCardChrome::matchingPlanEntries(entries, slot);
        } else if (isAnswered(slot)) {
            row.kind = RowKind::answered;
        } else {
            row.kind = RowKind::later;
            row.laterLabel = queue.firstLaterSlotId && slot.slotId == *queue.firstLaterSlotId;
            row.mealKcal = plannedKcal(slot, state);
        }
        if (row.kind == RowKind::answered || row.kind == RowKind::activeFolded) {
            row.detail = answeredDetail(slot, state);
            if (slot.slotType == DaySlotType::checkup && slot.state == DaySlotState::done &&
                state && state->checkupToday)
                row.completion = DayCheckupToday::completionForSlot(slot.checkupSlotKey,
                                                                    state->checkupToday->slots_);
        }
        // A collapsed open row gets no card, while an active checkup gets one whatever the
        // collapsed id says.
        if ((row.kind == RowKind::activeOpen && row.expanded) ||
            row.kind == RowKind::activeCheckupHeader)
            row.card = card(slot, state);
        row.acceptsDrops =
            slot.slotType == DaySlotType::meal || slot.slotType == DaySlotType::unknown;
        queue.rows.append(row);
    }

    // An unset daySettled counts as not settled. The two dates are compared as plain strings, so
    // both must be day keys of the same format.
    queue.dayComplete = state && state->daySettled.value_or(false) && input.date == input.today;
    if (state) {
        queue.targetsHit =
            DayState::evaluateHitState(state->totals, state->targets) == DayHitState::good;
        queue.streak = state->streak;
    }
    for (const DayPlanEntry& entry : entries) {
        if (SlotCardChrome::isUnscheduledEntry(entry, input.slotList))
            queue.unscheduledEntries.append(entry);
    }
    return queue;
}
