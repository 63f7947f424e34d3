#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

class UserDefaults;

// The days on which the user hid the day-structure set-up card ("Not now"),
// kept in the settings under "dayStructureSetupDismissed". Keys more than 30
// days before `now` are dropped (and written back) whenever the list is read;
// a stored value that is not an array of strings reads as empty.
namespace DayStructureSetupDismissals {

inline constexpr const char* key = "dayStructureSetupDismissed";

QSet<QString> load(UserDefaults& defaults, const QDateTime& now);
void mark(UserDefaults& defaults, const QString& dayKey, const QDateTime& now);

} // namespace DayStructureSetupDismissals
