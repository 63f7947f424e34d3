/*
 * Keeps three cached results in step: the daily points, the end of their window and the latest
 * weigh-in. A history change, a day change while the history is empty, or a new range leads to one
 * rebuild, which refreshes all three and then signals. The texts are worked out from that cache on
 * request, so a view should read them again after the signal.
 */
#include "health/WeightTrendModel.h"

#include "day/DayStateStore.h"
#include "health/WeightHistoryStore.h"
#include "platform/Clock.h"
#include "platform/DateText.h"

WeightTrendModel::WeightTrendModel(const WeightHistoryListModel::Services& services,
                                   WeightRange range, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_list(new WeightHistoryListModel(services, range, this))
    , m_range(range) {
    connect(services.history, &WeightHistoryStore::historyChanged, this,
            &WeightTrendModel::rebuild);
    // While the history has entries, samples() takes them and ignores the day state, so a day
    // change could alter nothing here.
    connect(services.dayState, &DayStateStore::stateChanged, this, [this] {
        if (m_services.history->history().isEmpty())
            rebuild();
    });
    rebuild();
}

QList<DayState::WeightSample> WeightTrendModel::samples() const {
    if (!m_services.history->history().isEmpty())
        return m_services.history->history();
    const auto& state = m_services.dayState->state();
    if (state && state->recentWeights)
        return *state->recentWeights;
    return {};
}

void WeightTrendModel::rebuild() {
    const QList<DayState::WeightSample> all = samples();
    // One clock reading serves both the window end and the series, so the two can't fall on
    // different days around midnight.
    m_windowEnd = m_services.clock->now();
    m_points = weightSeries(all, weightRangeDays(m_range), m_windowEnd);
    m_latest = latestWeightSample(all);
    emit changed();
}

QString WeightTrendModel::averageText() const {
    if (m_points.isEmpty())
        return QStringLiteral("\u2014");
    double sum = 0;
    for (const WeightPoint& point : m_points)
        sum += point.scaleKg;
    // The mean runs over days with a point, not over the whole range: days at 80.0 and 81.0 give
    // "80.5" even in a 30-day window.
    return QString::asprintf("%.1f", sum / double(m_points.size()));
}

QString WeightTrendModel::differenceText() const {
    if (m_points.size() < 2)
        return QStringLiteral("\u2014");
    const double change = m_points.back().scaleKg - m_points.front().scaleKg;
    // Formatting writes the minus itself, so only a gain needs its sign added: 80.0 to 81.2 gives
    // "+1.2".
    return (change > 0 ? QStringLiteral("+") : QString()) + QString::asprintf("%.1f", change);
}

QString WeightTrendModel::dateSpanText() const {
    if (m_points.isEmpty())
        return {};
    const QString first =
        DateText::format(m_points.front().date.toLocalTime().date(), DateText::Style::dayMonthYear);
    const QString last =
        DateText::format(m_points.back().date.toLocalTime().date(), DateText::Style::dayMonthYear);
    return first == last ? first : first + QStringLiteral(" \u2013 ") + last;
}

std::optional<QString> WeightTrendModel::latestSource() const {
    if (!m_latest || !m_latest->source)
        return std::nullopt;
    const QString& source = *m_latest->source;
    // Only a typed or an imported weigh-in has the line; a scale's has none.
    if (source == QLatin1String("apple_health") || source == QLatin1String("manual"))
        return source;
    return std::nullopt;
}

void WeightTrendModel::setRange(WeightRange range) {
    if (range == m_range)
        return;
    m_range = range;
    // The list gets the range before rebuild signals, so whoever reacts finds list and points on
    // the same range.
    m_list->setRange(range);
    rebuild();
}

int WeightTrendModel::selectDate(const QDateTime& day) {
    return m_list->focus(day.toLocalTime().date());
}
