#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The cached copy of one day's state, one row per day key.
struct CachedDayState {
    QString date;        // the day key "yyyy-MM-dd"; unique
    QByteArray jsonData; // the day's DayState in its own JSON form
    QDateTime fetchedAt; // when the row was last written

    friend bool operator==(const CachedDayState&, const CachedDayState&) = default;
};
