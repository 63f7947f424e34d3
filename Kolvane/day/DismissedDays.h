#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

class UserDefaults;

// A list of day keys in the settings on which the user hid a day card (an
// array of strings under `key`). Days more than 30 days before `now` no longer
// count; a stored value that is not an array of strings reads as empty.
namespace DismissedDays {

// The days that still count, without writing anything.
QSet<QString> recent(const UserDefaults& defaults, const QString& key, const QDateTime& now);
// The same, and the stored list is rewritten when something was dropped.
QSet<QString> load(UserDefaults& defaults, const QString& key, const QDateTime& now);
// Adds `day` to what still counts and stores the list sorted.
void mark(UserDefaults& defaults, const QString& key, const QString& day, const QDateTime& now);

} // namespace DismissedDays
