#pragma once

#include "health/WeightHistoryListModel.h"
#include "health/WeightSeries.h"

#include <QObject>

#include <optional>

// The full weight trend: the range's average and change of the daily
// weights, their date span and the source of the latest weigh-in, over the
// shared history (the shown day's recent weigh-ins while the history is
// empty), above the day-by-day history list it owns. A tap on a chart point
// jumps the list to that day.
class WeightTrendModel : public QObject {
    Q_OBJECT

public:
    WeightTrendModel(const WeightHistoryListModel::Services& services, WeightRange range,
                     QObject* parent = nullptr);

    WeightHistoryListModel* list() const { return m_list; }
    WeightRange range() const { return m_range; }
    QList<DayState::WeightSample> samples() const;
    const QList<WeightPoint>& points() const { return m_points; }
    // The clock's time when the points were last built: their window ends
    // there, and a chart without points shows that day.
    const QDateTime& windowEnd() const { return m_windowEnd; }
    const std::optional<DayState::WeightSample>& latest() const { return m_latest; }

    // "80.6", or "—" without points.
    QString averageText() const;
    // "+1.2", "-1.2", "0.0", or "—" with fewer than two points.
    QString differenceText() const;
    // "3 Mar 2025 – 1 Apr 2025", one date for one point, empty without.
    QString dateSpanText() const;
    // The latest weigh-in's source when the badge knows it ("apple_health",
    // "manual" or "ble_scale").
    std::optional<QString> latestSource() const;
    bool hasChart() const { return m_points.size() >= 2; }

    void setRange(WeightRange range);
    // A chart point was tapped: the list opens that day. Gives its row.
    int selectDate(const QDateTime& day);

signals:
    void changed();

private:
    void rebuild();

    WeightHistoryListModel::Services m_services;
    WeightHistoryListModel* m_list;
    WeightRange m_range;
    QList<WeightPoint> m_points;
    QDateTime m_windowEnd;
    std::optional<DayState::WeightSample> m_latest;
};
