#pragma once

#include "health/WeightSeries.h"

#include <QWidget>

#include <functional>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The weight chart: the day's scale weight and its trend as two lines, with
// dots, axes and grid lines at full size and bare lines when compact. With a
// select action, a click reports the nearest day's midnight.
class WeightTrendChart : public QWidget {
    Q_OBJECT

public:
    WeightTrendChart(bool compact, QWidget* parent = nullptr);

    // Without points, the time axis spans the local day that holds
    // `windowEnd`. The host calls it once before the chart shows.
    void setPoints(const QList<WeightPoint>& points, WeightRange range, const QDateTime& windowEnd);
    // None: the chart takes no clicks.
    void setOnSelectDate(std::function<void(const QDateTime&)> onSelectDate);

    QChart* chart() const { return m_chart; }
    // Picks the day nearest to the widget x position, as a click there does.
    void selectAt(qreal x);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColours();

    bool m_compact;
    QList<WeightPoint> m_points;
    std::function<void(const QDateTime&)> m_onSelectDate;
    QChartView* m_view;
    QChart* m_chart;
    QLineSeries* m_scale;
    QLineSeries* m_trend;
    QScatterSeries* m_dots;
    QDateTimeAxis* m_x;
    QValueAxis* m_y;
};
