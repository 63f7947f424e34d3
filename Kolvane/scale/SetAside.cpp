/*
 * Parks unreadable settings values under numbered keys beside the original and finds them again by
 * the same prefix, so both functions must build that prefix alike.
 */
#include "scale/SetAside.h"

#include "platform/UserDefaults.h"

#include <QLoggingCategory>

namespace {

QString prefix(const QString& key) {
    return key + QStringLiteral(".unreadable.");
}

} // namespace

QString setAside(UserDefaults& defaults, const QString& key, const QCborValue& unreadable,
                 qsizetype records, const QLoggingCategory& category) {
    // Takes the lowest free number: with 1 and 2 in use, the value goes under 3.
    int n = 1;
    while (defaults.contains(prefix(key) + QString::number(n)))
        ++n;
    const QString aside = prefix(key) + QString::number(n);
    defaults.setValue(aside, unreadable);
    qCWarning(category).noquote() << QStringLiteral(
                                         "set aside %1 unreadable record(s) of %2 under %3")
                                         .arg(records)
                                         .arg(key, aside);
    return aside;
}

QStringList setAsideKeys(const UserDefaults& defaults, const QString& key) {
    QStringList found;
    // Keys come back in the order the settings list them, not sorted by number.
    for (const QString& stored : defaults.keys()) {
        if (stored.startsWith(prefix(key)))
            found.append(stored);
    }
    return found;
}
