#pragma once

#include "health/WeightSeries.h"

#include <QWidget>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The weight chart: the day's scale weight and its trend as two lines, with
// dots, axes and grid lines at full size and bare lines when compact. When
// selectable, a click reports the nearest day's midnight (`dateSelected`).
class WeightTrendChart : public QWidget {
    Q_OBJECT

public:
    WeightTrendChart(bool compact, QWidget* parent = nullptr);

    // Without points, the time axis spans the local day that holds
    // `windowEnd`. The host calls it once before the chart shows.
    void setPoints(const QList<WeightPoint>& points, WeightRange range, const QDateTime& windowEnd);
    // Not selectable (the default): the chart takes no clicks.
    void setSelectable(bool selectable);

    QChart* chart() const { return m_chart; }
    // Picks the day nearest to the widget x position, as a click there does.
    void selectAt(qreal x);

signals:
    // A click picked the day whose midnight is `day`.
    void dateSelected(const QDateTime& day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColours();

    bool m_compact;
    QList<WeightPoint> m_points;
    bool m_selectable = false;
    QChartView* m_view;
    QChart* m_chart;
    QLineSeries* m_scale;
    QLineSeries* m_trend;
    QScatterSeries* m_dots;
    QDateTimeAxis* m_x;
    QValueAxis* m_y;
};
