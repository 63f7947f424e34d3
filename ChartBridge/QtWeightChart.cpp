/*
 * Draws weights over time as a line, a trend line and, at full size, dots. The constructor wires
 * series, axes and view together; after that setPoints replaces data and ranges, and setLook only
 * restyles. Clicks travel from the view's viewport through eventFilter to the callback as a pixel
 * x, which timeAt can turn into a time. The view owns the chart with its series and axes, and is
 * held weakly because a parent widget may delete it first.
 */
#include "QtWeightChart.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>

QtWeightChart::QtWeightChart(bool compact, ChartBridging::Clicked clicked, QWidget* parent)
    : m_compact(compact)
    , m_clicked(std::move(clicked)) {
    m_chart = new QChart();
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setMargins(compact ? QMargins(0, 0, 0, 0) : QMargins(4, 4, 4, 4));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_scale = new QLineSeries(m_chart);
    m_scale->setName(QObject::tr("Scale"));
    m_trend = new QLineSeries(m_chart);
    m_trend->setName(QObject::tr("Trend"));
    m_dots = new QScatterSeries(m_chart);
    m_dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_dots->setMarkerSize(5.5);
    m_dots->setBorderColor(Qt::transparent);
    m_chart->addSeries(m_scale);
    // A compact chart leaves the dots out, but the series still exists as a child of the chart, so
    // setPoints and setLook can write to it without a check.
    if (!compact)
        m_chart->addSeries(m_dots);
    m_chart->addSeries(m_trend);

    m_time = new QDateTimeAxis(m_chart);
    m_weight = new QValueAxis(m_chart);
    m_time->setTickCount(compact ? 3 : 5);
    m_weight->setTickCount(compact ? 2 : 4);
    m_weight->setLabelFormat(QStringLiteral("%.0f"));
    if (compact) {
        for (QAbstractAxis* axis :
             {static_cast<QAbstractAxis*>(m_time), static_cast<QAbstractAxis*>(m_weight)}) {
            axis->setLabelsVisible(false);
            axis->setGridLineVisible(false);
            axis->setLineVisible(false);
        }
    }
    // Axes must belong to the chart before a series can attach to them.
    m_chart->addAxis(m_time, Qt::AlignBottom);
    m_chart->addAxis(m_weight, Qt::AlignLeft);
    for (QXYSeries* series : {static_cast<QXYSeries*>(m_scale), static_cast<QXYSeries*>(m_trend),
                              static_cast<QXYSeries*>(m_dots)}) {
        // Skips the dots of a compact chart, which were never added and so have no chart.
        if (!series->chart())
            continue;
        series->attachAxis(m_time);
        series->attachAxis(m_weight);
    }

    m_view = new QChartView(m_chart, parent);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("background: transparent;"));
    // QGraphicsView receives mouse events on its viewport, so a filter on the view itself would
    // miss them.
    m_view->viewport()->installEventFilter(this);
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

QtWeightChart::~QtWeightChart() {
    if (!m_view)
        return;
    // The view's own teardown sends its viewport events that must not reach
    // a half-destroyed view through the filter.
    m_view->viewport()->removeEventFilter(this);
    delete m_view.data();
}

QWidget* QtWeightChart::widget() const {
    return m_view;
}

void QtWeightChart::setPoints(const QList<QPointF>& scale, const QList<QPointF>& trend,
                              const Axes& axes) {
    m_scale->replace(scale);
    m_trend->replace(trend);
    m_dots->replace(scale);
    m_weight->setRange(axes.weightLow, axes.weightHigh);
    // applyNiceNumbers rounds the range just set and may change the tick count. The count
    // therefore goes back to 4 first, or the previous call's result would carry over.
    if (axes.niceWeights) {
        m_weight->setTickCount(4);
        m_weight->applyNiceNumbers();
    }
    m_time->setRange(axes.timeStart, axes.timeEnd);
    m_time->setTickCount(axes.timeTickCount);
    m_time->setFormat(axes.timeFormat);
}

void QtWeightChart::setLook(const Look& look) {
    m_scale->setPen(QPen(look.scale, 1.5));
    m_trend->setPen(QPen(look.trend, m_compact ? 2.0 : 2.5));
    m_dots->setColor(look.scale);
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(m_time), static_cast<QAbstractAxis*>(m_weight)}) {
        axis->setGridLineColor(look.grid);
        axis->setLinePenColor(look.grid);
        axis->setLabelsColor(look.labels);
        axis->setLabelsFont(look.labelsFont);
    }
}

void QtWeightChart::setClickable(bool clickable) {
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
}

std::optional<qreal> QtWeightChart::timeAt(qreal x) const {
    const QRectF plot = m_chart->plotArea();
    if (plot.isEmpty())
        return std::nullopt;
    // The x is in viewport pixels, as eventFilter reports it, and loses its fraction: 120.7
    // becomes 120. The y is only a filler inside the plot. The scale series picks the axes, so the
    // result is in milliseconds since the epoch.
    const QPointF scene = m_view->mapToScene(QPoint(int(x), int(plot.center().y())));
    return m_chart->mapToValue(m_chart->mapFromScene(scene), m_scale).x();
}

bool QtWeightChart::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && m_view && watched == m_view->viewport()) {
        if (m_clicked)
            m_clicked(static_cast<QMouseEvent*>(event)->position().x());
        // The release is consumed even without a callback.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
