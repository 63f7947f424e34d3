#pragma once

#include "day/DayState.h"
#include "day/WeekDayRow.h"
#include "platform/OwnedTask.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class APIClient;
class Clock;

// Loads the seven days (Monday to Sunday) of the calendar week that holds an
// anchor day, all at once, straight from the backend: no cache, no day store.
// A day that fails to load (whatever the reason, a 401 included) is only a
// placeholder row; the failure is neither shown nor handed to sign-out.
class WeekDataStore : public QObject {
    Q_OBJECT

public:
    struct WeekDay {
        QDate date;
        QString key;
        QString label;
    };

    static const QStringList& weekdayLabels();
    // The days of the ISO week (Monday first) that holds `anchorISO`; an
    // anchor that is not a day key stands for the local day of `now`.
    static QList<WeekDay> weekDays(const QString& anchorISO, const QDateTime& now);
    static WeekDayRow makeRow(const WeekDay& day, const std::optional<DayState>& state);

    WeekDataStore(APIClient* api, const Clock* clock, QObject* parent = nullptr);

    const QList<WeekDayRow>& rows() const { return m_rows; }
    bool isLoading() const { return m_isLoading; }
    // The first and last day of the loaded week (each meaning its local midnight).
    const std::optional<QDate>& weekStart() const { return m_weekStart; }
    const std::optional<QDate>& weekEnd() const { return m_weekEnd; }

    // Places seven placeholders for the anchor's week and fetches the days in
    // the background; returns at once and never fails.
    void load(const QString& anchorISO);

signals:
    void rowsChanged();
    void isLoadingChanged();
    void weekChanged();

private:
    OwnedTask fetchWeek(QList<WeekDay> days);
    void setRows(QList<WeekDayRow> rows);
    void setLoading(bool loading);

    APIClient* m_api;
    const Clock* m_clock;
    QList<WeekDayRow> m_rows;
    bool m_isLoading = false;
    std::optional<QDate> m_weekStart;
    std::optional<QDate> m_weekEnd;
};
