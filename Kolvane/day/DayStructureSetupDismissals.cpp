#include "day/DayStructureSetupDismissals.h"

#include "day/DayKey.h"
#include "platform/UserDefaults.h"

#include <QCborArray>

QSet<QString> DayStructureSetupDismissals::load(UserDefaults& defaults, const QDateTime& now) {
    const QString name = QString::fromLatin1(key);
    QStringList stored;
    if (const auto array = defaults.arrayValue(name)) {
        for (const QCborValue& value : *array) {
            if (!value.isString()) {
                stored.clear();
                break;
            }
            stored.append(value.toString());
        }
    }
    const QString cutoff = DayKey::offsetDays(-30, now.toLocalTime());
    QStringList kept;
    for (const QString& day : std::as_const(stored)) {
        if (day >= cutoff)
            kept.append(day);
    }
    if (kept.size() < stored.size())
        defaults.setArray(name, QCborArray::fromStringList(kept));
    return QSet<QString>(kept.begin(), kept.end());
}

void DayStructureSetupDismissals::mark(UserDefaults& defaults, const QString& dayKey,
                                       const QDateTime& now) {
    QSet<QString> days = load(defaults, now);
    days.insert(dayKey);
    QStringList list(days.begin(), days.end());
    list.sort(); // any order will do; a sorted one keeps the file stable
    defaults.setArray(QString::fromLatin1(key), QCborArray::fromStringList(list));
}
