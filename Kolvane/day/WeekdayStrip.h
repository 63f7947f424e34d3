#pragma once

#include "day/DayStructureSlot.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

// The seven day buttons of the "My day" editor: which weekday's times it
// shows and edits (none: every day), and which days carry an override.
namespace WeekdayStrip {

// "MON" ... "SUN", Monday first: the weekday keys of overrides and edits.
const QStringList& weekdays();
// Every weekday named by any override, whatever its time or hidden flag.
QSet<QString> overriddenDays(const QList<DayStructureSlot>& items);
// The selection after a tap on `day`: the selected day again clears it.
std::optional<QString> tapped(const std::optional<QString>& selected, const QString& day);

} // namespace WeekdayStrip
