/*
 * Keeps a list of hidden days in the settings and drops the ones that are too old. One helper
 * reads the list and filters it; recent() only returns the result, load() also writes it back if
 * it shrank, and mark() builds on load() to add a day.
 */
#include "day/DismissedDays.h"

#include "day/DayKey.h"
#include "platform/UserDefaults.h"

#include <QCborArray>

namespace {

struct Read {
    QStringList stored;
    QStringList kept;
};

Read read(const UserDefaults& defaults, const QString& key, const QDateTime& now) {
    Read result;
    if (const std::optional<QCborArray> array = defaults.arrayValue(key)) {
        for (const QCborValue& value : *array) {
            // A single element of another type voids the whole list, including the strings read
            // before it.
            if (!value.isString()) {
                result.stored.clear();
                break;
            }
            result.stored.append(value.toString());
        }
    }
    const QString cutoff = DayKey::offsetDays(-30, now.toLocalTime());
    for (const QString& day : std::as_const(result.stored)) {
        // Compared as text, which relies on day keys sorting in date order. The cutoff day itself
        // stays: 30 days back is kept, 31 is dropped.
        if (day >= cutoff)
            result.kept.append(day);
    }
    return result;
}

} // namespace

QSet<QString> DismissedDays::recent(const UserDefaults& defaults, const QString& key,
                                    const QDateTime& now) {
    const Read days = read(defaults, key, now);
    return QSet<QString>(days.kept.cbegin(), days.kept.cend());
}

QSet<QString> DismissedDays::load(UserDefaults& defaults, const QString& key,
                                  const QDateTime& now) {
    const Read days = read(defaults, key, now);
    // The kept days are a subset of the stored ones, so equal sizes mean nothing was dropped and
    // the write can be skipped.
    if (days.kept.size() != days.stored.size())
        defaults.setArray(key, QCborArray::fromStringList(days.kept));
    return QSet<QString>(days.kept.cbegin(), days.kept.cend());
}

void DismissedDays::mark(UserDefaults& defaults, const QString& key, const QString& day,
                         const QDateTime& now) {
    QSet<QString> days = load(defaults, key, now);
    // The set makes marking a day twice harmless.
    days.insert(day);
    QStringList list(days.cbegin(), days.cend());
    list.sort(); // any order will do; a sorted one keeps the file stable
    defaults.setArray(key, QCborArray::fromStringList(list));
}
