/*
 * Reduces the day state's recent weigh-ins to one lowest weight per local day and picks out the
 * newest weigh-in's source. Each state change recomputes both and then signals, while the texts
 * are formatted from the stored days on request. The static helpers hold no state; the weekly
 * change relies on the oldest-first order that the daily reduction produces.
 */
#include "health/WeightTrendRowModel.h"

#include "day/DayStateStore.h"
#include "health/WeightSeries.h"

#include <QMap>

WeightTrendRowModel::WeightTrendRowModel(DayStateStore* dayState, QObject* parent)
    : QObject(parent)
    , m_dayState(dayState) {
    connect(dayState, &DayStateStore::stateChanged, this, &WeightTrendRowModel::rebuild);
    rebuild();
}

QList<DayState::WeightSample> WeightTrendRowModel::recentSamples() const {
    const auto& state = m_dayState->state();
    if (state && state->recentWeights)
        return *state->recentWeights;
    return {};
}

void WeightTrendRowModel::rebuild() {
    const QList<DayState::WeightSample> samples = recentSamples();
    m_daily = dailyLowestWeights(samples);
    // The most recent weigh-in by its time, which need not be the day's
    // lowest that the row shows.
    m_latestSource = latestSourceByLoggedAt(samples);
    emit changed();
}

QList<WeightTrendRowModel::DailyWeight>
WeightTrendRowModel::dailyLowestWeights(const QList<DayState::WeightSample>& samples) {
    // The map sorts by date, so the result comes out oldest first however the weigh-ins were
    // ordered.
    QMap<QDate, double> lowest;
    for (const DayState::WeightSample& sample : samples) {
        const auto at = parseWeightDate(sample.loggedAt);
        if (!at)
            continue;
        // Converting to local time first decides the day: 23:30Z counts towards the next day in a
        // zone two hours ahead.
        const QDate day = at->toLocalTime().date();
        auto found = lowest.find(day);
        if (found == lowest.end())
            lowest.insert(day, sample.weightKg);
        else if (sample.weightKg < *found)
            *found = sample.weightKg;
    }
    QList<DailyWeight> daily;
    for (auto it = lowest.cbegin(); it != lowest.cend(); ++it)
        daily.append({it.key(), it.value()});
    return daily;
}

std::optional<double> WeightTrendRowModel::weeklyWeightChange(const QList<DailyWeight>& daily) {
    if (daily.size() < 2)
        return std::nullopt;
    const DailyWeight& last = daily.back();
    // The start day itself counts. With days 1, 5 and 10 March the start is 3 March, so 5 March is
    // the base.
    const QDate start = last.first.addDays(-7);
    if (!start.isValid())
        return std::nullopt;
    qsizetype first = -1;
    qsizetype inWeek = 0;
    for (qsizetype i = 0; i < daily.size(); ++i) {
        if (daily[i].first >= start) {
            if (first < 0)
                first = i;
            ++inWeek;
        }
    }
    // The last day is always in the week, so a count of one means it stands alone. With only 1 and
    // 10 March, the change is then taken from 1 March.
    const DailyWeight& base = inWeek >= 2 ? daily[first] : daily.front();
    return last.second - base.second;
}

std::optional<QString>
WeightTrendRowModel::latestSourceByLoggedAt(const QList<DayState::WeightSample>& samples) {
    // Points into the caller's list, which outlives the loop; the source is copied out on return.
    const DayState::WeightSample* kept = nullptr;
    QDateTime keptAt;
    for (const DayState::WeightSample& sample : samples) {
        const auto at = parseWeightDate(sample.loggedAt);
        if (!at)
            continue;
        if (!kept || *at > keptAt) {
            kept = &sample;
            keptAt = *at;
        }
    }
    // A newest weigh-in without a source gives none; an older one's source is not used instead.
    return kept ? kept->source : std::nullopt;
}

QString WeightTrendRowModel::latestText() const {
    return m_daily.isEmpty() ? QString() : QString::asprintf("%.1f kg", m_daily.back().second);
}

QString WeightTrendRowModel::captionText() const {
    return tr("Latest");
}

QString WeightTrendRowModel::changeText() const {
    const auto change = weeklyWeightChange(m_daily);
    if (!change)
        return {};
    return (*change > 0 ? QStringLiteral("+") : QString()) + QString::asprintf("%.1f kg", *change);
}
