#pragma once

#include "day/DayTypeChoice.h"

#include <QObject>
#include <QPointer>

class APIClient;
class Clock;
class DayStateStore;

// The day-type chip of the viewed day: the chip it shows (none unless the
// day has an active type and two or more to choose from), the types the
// picker offers, and the switch to another type. It is the chip's only
// listener to the day store, and the time the header around it names its day
// by. GUI thread only.
class DayTypeChipModel : public QObject {
    Q_OBJECT

public:
    // `clock` is required.
    DayTypeChipModel(DayStateStore* dayState, APIClient* api, const Clock* clock, QString date,
                     QObject* parent = nullptr);

    const QString& date() const { return m_date; }
    void setDate(const QString& date) { m_date = date; }
    // The clock's time, which "Today" and "Yesterday" in the header count from.
    QDateTime now() const;

    std::optional<DayTypeChoice::Chip> chip() const;
    // The picker's choices and the type in force; none when the day has no
    // active type.
    QList<DayAvailableTargetType> availableTypes() const;
    std::optional<QString> activeTypeId() const;

    // Switches the day to `targetTypeId` and reloads it; throws as
    // DayTypeChoice::switchDayType does. The request ends even when the
    // model went away meanwhile.
    QCoro::Task<> select(QString targetTypeId) const;

signals:
    // The day changed: the chip may read differently.
    void changed();

private:
    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    const Clock* m_clock;
    QString m_date;
};
