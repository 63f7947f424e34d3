/*
 * Loads the seven days of one ISO week and publishes them as rows. load() works out the dates from
 * an anchor day, announces a changed week, shows placeholder rows at once and hands over to
 * fetchWeek(), which swaps in the real rows in one step. The setters emit only on a real change,
 * so listeners are not woken for equal data.
 */
#include "day/WeekDataStore.h"

#include "day/DayKey.h"
#include "day/DayStateEndpoints.h"
#include "net/APIClient.h"
#include "platform/Clock.h"

#include <vector>

namespace {

// One day's state, or none for any failure: the week shows such a day empty.
QCoro::Task<std::optional<DayState>> fetchDay(APIClient* api, QString key) {
    // Catching here keeps one failed day from ending the loop in fetchWeek(), which would lose the
    // other days and leave the loading flag set.
    try {
        co_return co_await api->request(Endpoints::dayState(key));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace

const QStringList& WeekDataStore::weekdayLabels() {
    // Monday has to come first, because weekDays() uses the offset from Monday as the index.
    static const QStringList labels{
        QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"), QStringLiteral("THU"),
        QStringLiteral("FRI"), QStringLiteral("SAT"), QStringLiteral("SUN")};
    return labels;
}

QList<WeekDataStore::WeekDay> WeekDataStore::weekDays(const QString& anchorISO,
                                                      const QDateTime& now) {
    // An anchor that cannot be read falls back to today in local time. A Wednesday has day number
    // 3, so the start is 1 - 3 = -2 days away; a Sunday goes back 6 days and stays in the week
    // that it ends.
    const QDate anchor = DayKey::toDate(anchorISO).value_or(now.toLocalTime().date());
    // ISO weeks run Monday (1) to Sunday (7).
    const QDate start = anchor.addDays(1 - anchor.dayOfWeek());
    QList<WeekDay> days;
    for (int offset = 0; offset < 7; ++offset) {
        const QDate date = start.addDays(offset);
        if (!date.isValid())
            continue; // the label stays with its offset
        days.append({date, DayKey::fromDate(date), weekdayLabels().at(offset)});
    }
    return days;
}

// Starts from the placeholder and overwrites what the state provides, so a missing calorie total
// or target keeps the placeholder's value instead of turning into a zero.
WeekDayRow WeekDataStore::makeRow(const WeekDay& day, const std::optional<DayState>& state) {
    WeekDayRow row = WeekDayRow::placeholder(day.key, day.label);
    if (!state)
        return row;
    if (state->totals && state->totals->kcal)
        row.kcal = double(*state->totals->kcal);
    if (state->targets && state->targets->kcal)
        row.kcalTarget = double(*state->targets->kcal);
    if (state->totals)
        row.proteinG = state->totals->proteinG;
    row.daySettled = state->daySettled;
    row.hitState = DayState::evaluateHitState(state->totals, state->targets);
    if (state->latestWeight)
        row.latestWeightKg = state->latestWeight->weightKg;
    row.hasPhotoEstimates = state->hasPhotoEstimates.value_or(false);
    return row;
}

WeekDataStore::WeekDataStore(APIClient* api, const Clock* clock, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock) {}

void WeekDataStore::load(const QString& anchorISO) {
    const QList<WeekDay> days = weekDays(anchorISO, m_clock->now());
    if (days.isEmpty())
        return;
    // Another anchor in the same week emits no weekChanged(), yet the days are still fetched again
    // below.
    if (m_weekStart != days.first().date || m_weekEnd != days.last().date) {
        m_weekStart = days.first().date;
        m_weekEnd = days.last().date;
        emit weekChanged();
    }
    QList<WeekDayRow> placeholders;
    for (const WeekDay& day : days)
        placeholders.append(WeekDayRow::placeholder(day.key, day.label));
    setRows(std::move(placeholders));
    // Set before fetchWeek(), which clears the flag at its end.
    setLoading(true);
    fetchWeek(days);
}

OwnedTask WeekDataStore::fetchWeek(QList<WeekDay> days) {
    // Every day is asked for before any answer is awaited, so the seven
    // requests are under way together.
    std::vector<QCoro::Task<std::optional<DayState>>> fetches;
    fetches.reserve(days.size());
    for (const WeekDay& day : days)
        fetches.push_back(fetchDay(m_api, day.key));
    QList<WeekDayRow> rows;
    for (int i = 0; i < days.size(); ++i) {
        // Awaited in day order, so rows run from Monday to Sunday whichever answer arrives first.
        const std::optional<DayState> state = co_await std::move(fetches[std::size_t(i)]);
        rows.append(makeRow(days.at(i), state));
    }
    // Rows are set before the flag drops, so a listener to isLoadingChanged() already finds the
    // final week.
    setRows(std::move(rows));
    setLoading(false);
}

void WeekDataStore::setRows(QList<WeekDayRow> rows) {
    if (rows == m_rows)
        return;
    m_rows = std::move(rows);
    emit rowsChanged();
}

void WeekDataStore::setLoading(bool loading) {
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}
