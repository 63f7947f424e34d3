/*
 * Supplies the weekday keys and the selection rule for a strip of day buttons; it holds no state
 * of its own.
 */
#include "day/WeekdayStrip.h"

const QStringList& WeekdayStrip::weekdays() {
    // Built on the first call and shared, so the returned reference stays valid between calls.
    static const QStringList days{
        QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"), QStringLiteral("THU"),
        QStringLiteral("FRI"), QStringLiteral("SAT"), QStringLiteral("SUN")};
    return days;
}

QSet<QString> WeekdayStrip::overriddenDays(const QList<DayStructureSlot>& items) {
    // As a set, a weekday overridden in several slots appears once.
    QSet<QString> days;
    for (const DayStructureSlot& slot : items) {
        for (const WeekdayOverride& item : slot.weekdayOverrides)
            days.insert(item.weekday);
    }
    return days;
}

std::optional<QString> WeekdayStrip::tapped(const std::optional<QString>& selected,
                                            const QString& day) {
    // An empty selection equals no day, so a first tap always selects.
    if (selected == day)
        return std::nullopt;
    return day;
}
