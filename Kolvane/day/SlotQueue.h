#pragma once

#include "day/DayState.h"

#include <QList>
#include <QString>

#include <optional>

// The day's slots as a queue: which slot is active, which rows are answered
// or later, and the figures each row shows. A pure function of the slots, the
// day record and the two ids the user set by tapping; nothing is cached, so a
// stale id simply stops counting after a reload.
struct SlotQueue {
    enum class RowKind {
        activeCheckupHeader, // the active checkup: its header only, opens the checkup
        activeFolded,        // the active answered slot folded into its answered row
        activeOpen,          // the active slot: header, and its card unless collapsed
        answered,
        later
    };

    // What the active slot's card shows of the day besides its own row.
    struct Card {
        QList<DayAvailableTargetType> availableTargetTypes;
        std::optional<DayActiveTargetType> activeTargetType;
        std::optional<DayTrainingSuggestion> trainingSuggestion; // training slots
        QList<DayTrainingEntry> loggedTraining;                  // training slots
        std::optional<DayCheckupFieldSource> checkupSource;      // checkup slots
        DayCheckupCompletion checkupCompletion = DayCheckupCompletion::untouched();

        auto members() const {
            return std::tie(availableTargetTypes, activeTargetType, trainingSuggestion,
                            loggedTraining, checkupSource, checkupCompletion);
        }
    };

    struct Row {
        DaySlotInstance slot;
        RowKind kind = RowKind::later;
        bool expanded = false;         // activeOpen: the card shows under the header
        bool laterLabel = false;       // the "LATER" label stands above this row
        bool acceptsDrops = false;     // meal and unknown slot rows take dragged entries
        std::optional<QString> detail; // answered rows
        std::optional<DayCheckupCompletion> completion; // answered checkup rows
        std::optional<qint64> mealKcal;                 // later meal rows
        QList<DayPlanEntry> entries;                    // a meal slot's plan entries, for its card
        std::optional<Card> card;                       // the active slot's (open or checkup) card

        auto members() const {
            return std::tie(slot, kind, expanded, laterLabel, acceptsDrops, detail, completion,
                            mealKcal, entries, card);
        }
    };

    struct Input {
        QList<DaySlotInstance> slotList;
        std::optional<DayState> state;
        QString date;  // the viewed day key
        QString today; // today's day key
        std::optional<QString> expandedSlotId;
        std::optional<QString> collapsedSlotId;
    };

    QList<Row> rows;
    std::optional<QString> activeSlotId;
    std::optional<QString> firstLaterSlotId;
    bool dayComplete = false; // the day-complete card (a settled today)
    bool targetsHit = false;
    DayStreak streak;
    QList<DayPlanEntry> unscheduledEntries;
    bool editDayRow = false; // "Edit my day"; absent with no slots

    static SlotQueue derive(const Input& input);
    static Card card(const DaySlotInstance& slot, const std::optional<DayState>& state);

    static std::optional<QString> findActiveSlotId(const QList<DaySlotInstance>& slotList,
                                                   const std::optional<QString>& expandedSlotId);
    static std::optional<QString> answeredDetail(const DaySlotInstance& slot,
                                                 const std::optional<DayState>& state);
    static std::optional<qint64> plannedKcal(const DaySlotInstance& slot,
                                             const std::optional<DayState>& state);

    // The meal type a dropped entry moves to: the slot's meal type as it is,
    // else its name lower-cased. None when the entry already belongs there
    // (compared without case).
    static std::optional<QString> moveTarget(const DayPlanEntry& entry,
                                             const DaySlotInstance& slot);
};
