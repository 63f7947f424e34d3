#pragma once

#include <QCborValue>
#include <QString>
#include <QStringList>

class QLoggingCategory;
class UserDefaults;

// What a scale settings entry holds that cannot be read is moved out of the
// entry's way rather than dropped: it goes under a key of its own, "<key>" +
// ".unreadable." + a number not in use yet, which nothing writes again, so
// the next write of the entry cannot lose it. A warning in `category` says
// how many records went where.
QString setAside(UserDefaults& defaults, const QString& key, const QCborValue& unreadable,
                 qsizetype records, const QLoggingCategory& category);

// The keys under which values of `key` were set aside.
QStringList setAsideKeys(const UserDefaults& defaults, const QString& key);
