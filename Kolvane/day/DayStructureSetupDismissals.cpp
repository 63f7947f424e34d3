/*
 * Binds the shared DismissedDays list to this card's own settings key, so loading and marking must
 * both pass the same `key`.
 */
#include "day/DayStructureSetupDismissals.h"

#include "day/DismissedDays.h"

QSet<QString> DayStructureSetupDismissals::load(UserDefaults& defaults, const QDateTime& now) {
    return DismissedDays::load(defaults, QString::fromLatin1(key), now);
}

void DayStructureSetupDismissals::mark(UserDefaults& defaults, const QString& dayKey,
                                       const QDateTime& now) {
    DismissedDays::mark(defaults, QString::fromLatin1(key), dayKey, now);
}
