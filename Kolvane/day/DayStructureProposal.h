#pragma once

#include "day/DayState.h"

#include <QList>
#include <QString>

#include <optional>

// The default day structure offered to a user whose day has no slots yet.
// Stand-in until the day-structure editor lands: it proposes nothing, so the
// setup card stays away and the day screen falls through to the morning fork
// or the checklist.
struct DayStructureProposal {
    struct ProposedSlot {
        QString name;
        QString slotType;
        std::optional<QString> usualTime;
    };

    static QList<ProposedSlot> proposedSlots(const DayState&) { return {}; }
};
