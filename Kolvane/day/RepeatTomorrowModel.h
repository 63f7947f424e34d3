#pragma once

#include "platform/OwnedTask.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class APIClient;
class Clock;
#include "day/DayStateStore.h"

// "Same as today": copies the meals of `date` onto the day after it in one
// request, and keeps what the card shows of it (busy, the count copied, the
// failure text). A copy of one meal or more revalidates the target day
// quietly; today's day is not reloaded.
class RepeatTomorrowModel : public QObject {
    Q_OBJECT

public:
    RepeatTomorrowModel(DayStateStore* dayState, APIClient* api, const Clock* clock, QString date,
                        QObject* parent = nullptr);

    const QString& date() const { return m_date; }
    bool inFlight() const { return m_inFlight; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const std::optional<qint64>& copied() const { return m_copied; }

    // The day the meals go to: the day after `date`. A card shown before
    // midnight and tapped after it still copies onto the day after the one it
    // shows, never two days ahead.
    QString targetDate() const;
    // The status line under "TOMORROW".
    static QString statusText(const std::optional<qint64>& copied);
    static QString failureText();

    // Nothing while a copy runs.
    OwnedTask copy();

signals:
    void changed();

private:
    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    const Clock* m_clock;
    QString m_date;
    bool m_inFlight = false;
    std::optional<QString> m_errorText;
    std::optional<qint64> m_copied;
};
