#pragma once

#include "health/WeightSeries.h"
#include "platform/OwnedTask.h"

#include <QObject>

#include <optional>

class Clock;
class DayStateStore;
class WeightHistoryStore;

// The compact 30-day weight trend: the weigh-ins of the shared history (the
// day's recent weigh-ins while the history is empty), their daily series,
// the latest weight and the change over about a week. Refreshes the history
// once, when first shown.
class WeightMiniTrendModel : public QObject {
    Q_OBJECT

public:
    static constexpr int windowDays = 30;

    WeightMiniTrendModel(WeightHistoryStore* history, DayStateStore* dayState, const Clock* clock,
                         QObject* parent = nullptr);

    QList<DayState::WeightSample> samples() const;
    const QList<WeightPoint>& points() const { return m_points; }
    // The clock's time when the points were last built: their window ends
    // there, and a chart without points shows that day.
    const QDateTime& windowEnd() const { return m_windowEnd; }
    const std::optional<DayState::WeightSample>& latest() const { return m_latest; }
    std::optional<double> weekChange() const { return weekChange(m_points); }
    // Two days with weigh-ins in the window: the card shows its chart.
    bool hasTrend() const { return m_points.size() >= 2; }
    // "72.4 kg", or empty without a latest weigh-in.
    QString latestText() const;
    // "+0.4 kg", "-1.2 kg", "0.0 kg", or empty without a change.
    QString weekChangeText() const;

    // The last point's weight minus the first point's within the seven days
    // before it when that week holds two points or more, else minus the
    // series' first point.
    static std::optional<double> weekChange(const QList<WeightPoint>& points);

    // On first show: refreshes the history once.
    void appear();

signals:
    void changed();

private:
    void rebuild();
    OwnedTask refresh();

    WeightHistoryStore* m_history;
    DayStateStore* m_dayState;
    const Clock* m_clock;
    QList<WeightPoint> m_points;
    QDateTime m_windowEnd;
    std::optional<DayState::WeightSample> m_latest;
    bool m_appeared = false;
};
