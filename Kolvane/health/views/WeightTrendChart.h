#pragma once

#include "health/WeightSeries.h"

#include <QWidget>

#include <memory>

class WeightChartBridge;

// The weight chart: the day's scale weight and its trend as two lines, with
// dots, axes and grid lines at full size and bare lines when compact. When
// selectable, a click reports the nearest day's midnight (`dateSelected`).
// The lines are drawn by the charts plug-in, loaded with the first chart;
// without it the chart stays blank.
class WeightTrendChart : public QWidget {
    Q_OBJECT

public:
    WeightTrendChart(bool compact, QWidget* parent = nullptr);
    ~WeightTrendChart() override;

    // Without points, the time axis spans the local day that holds
    // `windowEnd`. The host calls it once before the chart shows.
    void setPoints(const QList<WeightPoint>& points, WeightRange range, const QDateTime& windowEnd);
    // Not selectable (the default): the chart takes no clicks.
    void setSelectable(bool selectable);

    // The plug-in's drawing of the chart; null without the plug-in.
    QWidget* drawing() const;
    // Picks the day nearest to the widget x position, as a click there does.
    void selectAt(qreal x);

signals:
    // A click picked the day whose midnight is `day`.
    void dateSelected(const QDateTime& day);

private:
    void applyColours();

    bool m_compact;
    QList<WeightPoint> m_points;
    bool m_selectable = false;
    std::unique_ptr<WeightChartBridge> m_drawing;
};
