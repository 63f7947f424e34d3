#pragma once

#include "platform/ChartBridging.h"

#include <QObject>
#include <QPointer>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The weight chart as a Qt Charts view: the scale line, its dots at full
// size, and the trend line on a time axis and a weight axis.
class QtWeightChart final : public QObject, public WeightChartBridge {
public:
    QtWeightChart(bool compact, ChartBridging::Clicked clicked, QWidget* parent);
    ~QtWeightChart() override;

    QWidget* widget() const override;
    void setPoints(const QList<QPointF>& scale, const QList<QPointF>& trend,
                   const Axes& axes) override;
    void setLook(const Look& look) override;
    void setClickable(bool clickable) override;
    std::optional<qreal> timeAt(qreal x) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_compact;
    ChartBridging::Clicked m_clicked;
    QPointer<QChartView> m_view;
    QChart* m_chart;
    QLineSeries* m_scale;
    QLineSeries* m_trend;
    QScatterSeries* m_dots;
    QDateTimeAxis* m_time;
    QValueAxis* m_weight;
};
