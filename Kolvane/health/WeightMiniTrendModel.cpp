/*
 * Derives the card's points, latest weight and window end from a single list of weigh-ins, and
 * announces them together with one signal. A rebuild follows every change of the history, but a
 * change of the day state only while the history is empty, since only then are its weigh-ins used.
 */
#include "health/WeightMiniTrendModel.h"

#include "day/DayStateStore.h"
#include "health/WeightHistoryStore.h"
#include "platform/Clock.h"

WeightMiniTrendModel::WeightMiniTrendModel(WeightHistoryStore* history, DayStateStore* dayState,
                                           const Clock* clock, QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_dayState(dayState)
    , m_clock(clock) {
    connect(history, &WeightHistoryStore::historyChanged, this, &WeightMiniTrendModel::rebuild);
    connect(dayState, &DayStateStore::stateChanged, this, [this] {
        if (m_history->history().isEmpty())
            rebuild();
    });
    rebuild();
}

QList<DayState::WeightSample> WeightMiniTrendModel::samples() const {
    if (!m_history->history().isEmpty())
        return m_history->history();
    const auto& state = m_dayState->state();
    if (state && state->recentWeights)
        return *state->recentWeights;
    return {};
}

void WeightMiniTrendModel::rebuild() {
    const QList<DayState::WeightSample> all = samples();
    // The clock is read once, so the stored window end is the very instant the points were built
    // for.
    m_windowEnd = m_clock->now();
    m_points = weightSeries(all, windowDays, m_windowEnd);
    // Taken from all weigh-ins, not just the window: one from 60 days ago still gives a latest
    // weight while the points are empty.
    m_latest = latestWeightSample(all);
    emit changed();
}

std::optional<double> WeightMiniTrendModel::weekChange(const QList<WeightPoint>& points) {
    if (points.size() < 2)
        return std::nullopt;
    const WeightPoint& last = points.back();
    // Points must run oldest first. With points on 1, 5 and 10 March the cutoff is 3 March, two
    // points lie in the week, and the base is 5 March. With only 1 and 10 March, the last point is
    // alone in its week, so the base falls back to 1 March.
    const QDate cutoff = last.date.date().addDays(-7);
    if (!cutoff.isValid())
        return std::nullopt;
    const QDateTime start = cutoff.startOfDay();
    qsizetype first = -1;
    qsizetype inWeek = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (points[i].date >= start) {
            if (first < 0)
                first = i;
            ++inWeek;
        }
    }
    const WeightPoint& base = inWeek >= 2 ? points[first] : points.front();
    return last.scaleKg - base.scaleKg;
}

QString WeightMiniTrendModel::latestText() const {
    return m_latest ? QString::asprintf("%.1f kg", m_latest->weightKg) : QString();
}

QString WeightMiniTrendModel::weekChangeText() const {
    const auto change = weekChange();
    if (!change)
        return {};
    return (*change > 0 ? QStringLiteral("+") : QString()) + QString::asprintf("%.1f kg", *change);
}

void WeightMiniTrendModel::appear() {
    if (m_appeared)
        return;
    m_appeared = true;
    refresh();
}

OwnedTask WeightMiniTrendModel::refresh() {
    co_await m_history->refresh();
}
