#include "health/views/WeightTrendChart.h"

#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

WeightTrendChart::WeightTrendChart(bool compact, QWidget* parent)
    : QWidget(parent)
    , m_compact(compact) {
    setObjectName(QStringLiteral("WeightTrendChart"));
    m_chart = new QChart();
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setMargins(compact ? QMargins(0, 0, 0, 0) : QMargins(4, 4, 4, 4));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_scale = new QLineSeries(m_chart);
    m_scale->setName(tr("Scale"));
    m_trend = new QLineSeries(m_chart);
    m_trend->setName(tr("Trend"));
    m_dots = new QScatterSeries(m_chart);
    m_dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_dots->setMarkerSize(5.5);
    m_dots->setBorderColor(Qt::transparent);
    m_chart->addSeries(m_scale);
    if (!compact)
        m_chart->addSeries(m_dots);
    m_chart->addSeries(m_trend);

    m_x = new QDateTimeAxis(m_chart);
    m_y = new QValueAxis(m_chart);
    m_x->setTickCount(compact ? 3 : 5);
    m_y->setTickCount(compact ? 2 : 4);
    const QFont mono =
        PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospaced);
    m_x->setLabelsFont(mono);
    m_y->setLabelsFont(mono);
    m_y->setLabelFormat(QStringLiteral("%.0f"));
    if (compact) {
        for (QAbstractAxis* axis :
             {static_cast<QAbstractAxis*>(m_x), static_cast<QAbstractAxis*>(m_y)}) {
            axis->setLabelsVisible(false);
            axis->setGridLineVisible(false);
            axis->setLineVisible(false);
        }
    }
    m_chart->addAxis(m_x, Qt::AlignBottom);
    m_chart->addAxis(m_y, Qt::AlignLeft);
    for (QXYSeries* series : {static_cast<QXYSeries*>(m_scale), static_cast<QXYSeries*>(m_trend),
                              static_cast<QXYSeries*>(m_dots)}) {
        if (!series->chart())
            continue;
        series->attachAxis(m_x);
        series->attachAxis(m_y);
    }

    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("background: transparent;"));
    m_view->viewport()->installEventFilter(this);
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    applyColours();
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    // The axes take their ranges from the first setPoints(), which carries
    // the day an empty chart shows.
}

void WeightTrendChart::setPoints(const QList<WeightPoint>& points, WeightRange range,
                                 const QDateTime& windowEnd) {
    m_points = points;
    QList<QPointF> scale;
    QList<QPointF> trend;
    for (const WeightPoint& point : points) {
        const qreal x = qreal(point.date.toMSecsSinceEpoch());
        scale.append({x, point.scaleKg});
        trend.append({x, point.trendKg});
    }
    m_scale->replace(scale);
    m_trend->replace(trend);
    m_dots->replace(scale);
    const auto [low, high] = weightYDomain(points);
    m_y->setRange(low, high);
    if (!m_compact) {
        // Whole-kilogram labels only tell the truth on rounded bounds: a mark
        // at 72.6 kg would otherwise read "73".
        m_y->setTickCount(4);
        m_y->applyNiceNumbers();
    }
    QDateTime start;
    QDateTime end;
    if (points.isEmpty()) {
        start = windowEnd.toLocalTime().date().startOfDay();
        end = start.addDays(1);
    } else if (points.size() == 1) {
        start = points.front().date.addSecs(-43200);
        end = points.front().date.addSecs(43200);
    } else {
        start = points.front().date;
        end = points.back().date;
    }
    m_x->setRange(start, end);
    const WeightAxisTicks ticks = weightAxisTicks(range, start, end, m_compact ? 3 : 5);
    m_x->setTickCount(ticks.count);
    m_x->setFormat(ticks.format);
}

void WeightTrendChart::setSelectable(bool selectable) {
    m_selectable = selectable;
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents, !m_selectable);
    setCursor(m_selectable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void WeightTrendChart::selectAt(qreal x) {
    if (!m_selectable || m_points.isEmpty())
        return;
    const QRectF plot = m_chart->plotArea();
    if (plot.isEmpty())
        return;
    const QPointF scene = m_view->mapToScene(QPoint(int(x), int(plot.center().y())));
    const QPointF value = m_chart->mapToValue(m_chart->mapFromScene(scene), m_scale);
    const auto index =
        nearestWeightPoint(m_points, QDateTime::fromMSecsSinceEpoch(qint64(value.x())));
    if (!index)
        return;
    Haptics::selectionChanged();
    emit dateSelected(m_points[*index].date);
}

bool WeightTrendChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
        selectAt(static_cast<QMouseEvent*>(event)->position().x());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WeightTrendChart::applyColours() {
    const QColor soft = PulsePalette::color(PulseColor::PulseBlueSoft);
    const QColor blue = PulsePalette::color(PulseColor::PulseBlue);
    m_scale->setPen(QPen(soft, 1.5));
    m_trend->setPen(QPen(blue, m_compact ? 2.0 : 2.5));
    m_dots->setColor(soft);
    const QColor line = PulsePalette::color(PulseColor::PulseLine);
    const QColor mute = PulsePalette::color(PulseColor::PulseInkMute);
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(m_x), static_cast<QAbstractAxis*>(m_y)}) {
        axis->setGridLineColor(line);
        axis->setLinePenColor(line);
        axis->setLabelsColor(mute);
    }
}
