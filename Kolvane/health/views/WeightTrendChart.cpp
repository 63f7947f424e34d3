/*
 * Hands weight points to a chart obtained from the chart plugin and turns clicks on it back into
 * dates. setPoints() splits the points into a scale line and a trend line and chooses the axes;
 * selectAt() goes the other way, from a position to a time to the nearest stored point. If the
 * plugin has no entry, m_drawing stays null and the widget is blank, but its public methods can
 * still be called.
 */
#include "health/views/WeightTrendChart.h"

#include "platform/ChartPlugin.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QVBoxLayout>

WeightTrendChart::WeightTrendChart(bool compact, QWidget* parent)
    : QWidget(parent)
    , m_compact(compact) {
    setObjectName(QStringLiteral("WeightTrendChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ChartBridging* charts = ChartPlugin::shared().entry();
    if (!charts)
        return;
    m_drawing = charts->makeWeightChart(
        compact, [this](qreal x) { selectAt(x); }, this);
    layout->addWidget(m_drawing->widget());
    // applyColours() uses m_drawing without a test, so it is called and hooked to scheme changes
    // only past the early return above.
    applyColours();
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    // The axes take their ranges from the first setPoints(), which carries
    // the day an empty chart shows.
}

WeightTrendChart::~WeightTrendChart() = default;

void WeightTrendChart::setPoints(const QList<WeightPoint>& points, WeightRange range,
                                 const QDateTime& windowEnd) {
    m_points = points;
    if (!m_drawing)
        return;
    QList<QPointF> scale;
    QList<QPointF> trend;
    for (const WeightPoint& point : points) {
        // Time runs along x in milliseconds since the epoch, the unit selectAt() converts back
        // from.
        const qreal x = qreal(point.date.toMSecsSinceEpoch());
        scale.append({x, point.scaleKg});
        trend.append({x, point.trendKg});
    }
    WeightChartBridge::Axes axes;
    std::tie(axes.weightLow, axes.weightHigh) = weightYDomain(points);
    // Whole-kilogram labels only tell the truth on rounded bounds: a mark at
    // 72.6 kg would otherwise read "73".
    axes.niceWeights = !m_compact;
    // An empty list shows the local day that holds windowEnd, and a lone point gets 43200 seconds,
    // or 12 hours, on each side: one at 08:00 spans 20:00 the evening before to 20:00 that day.
    // From two points on, the axis runs from first to last, so the list must be in date order.
    if (points.isEmpty()) {
        axes.timeStart = windowEnd.toLocalTime().date().startOfDay();
        axes.timeEnd = axes.timeStart.addDays(1);
    } else if (points.size() == 1) {
        axes.timeStart = points.front().date.addSecs(-43200);
        axes.timeEnd = points.front().date.addSecs(43200);
    } else {
        axes.timeStart = points.front().date;
        axes.timeEnd = points.back().date;
    }
    // The ticks depend on the start and end chosen above, so they are worked out after them.
    const WeightAxisTicks ticks =
        weightAxisTicks(range, axes.timeStart, axes.timeEnd, m_compact ? 3 : 5);
    axes.timeTickCount = ticks.count;
    axes.timeFormat = ticks.format;
    m_drawing->setPoints(scale, trend, axes);
}

void WeightTrendChart::setSelectable(bool selectable) {
    m_selectable = selectable;
    if (m_drawing)
        m_drawing->setClickable(m_selectable);
    setCursor(m_selectable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QWidget* WeightTrendChart::drawing() const {
    return m_drawing ? m_drawing->widget() : nullptr;
}

void WeightTrendChart::selectAt(qreal x) {
    if (!m_selectable || m_points.isEmpty() || !m_drawing)
        return;
    // A position may have no time, and then nothing is selected.
    const std::optional<qreal> time = m_drawing->timeAt(x);
    if (!time)
        return;
    const auto index = nearestWeightPoint(m_points, QDateTime::fromMSecsSinceEpoch(qint64(*time)));
    if (!index)
        return;
    Haptics::selectionChanged();
    // The date sent is the stored point's own, not the time that was clicked.
    emit dateSelected(m_points[*index].date);
}

void WeightTrendChart::applyColours() {
    m_drawing->setLook(
        {PulsePalette::color(PulseColor::PulseBlueSoft), PulsePalette::color(PulseColor::PulseBlue),
         PulsePalette::color(PulseColor::PulseLine), PulsePalette::color(PulseColor::PulseInkMute),
         PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospaced)});
}
