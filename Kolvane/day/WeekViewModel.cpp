/*
 * Derives the figures of the week screen from the rows of a store it owns. The call to shown()
 * starts a load; the store's three signals are all passed on as changed, and a listener then reads
 * fields(), which works everything out again from the rows as they stand. No derived figure is
 * kept, so none can fall out of step with the rows. The bar helpers and the summary functions are
 * static and depend on their arguments alone.
 */
#include "day/WeekViewModel.h"

#include "day/DayKey.h"
#include "platform/CheckedRounding.h"
#include "platform/Clock.h"
#include "platform/DateText.h"

#include <cmath>

namespace {

// Rows without a value count neither in the sum nor in the divisor: 1800, none and 2101 give 3901
// / 2 = 1950.5, which rounds to 1951. With no values at all there is no mean, rather than a
// misleading 0.
template <class Read>
std::optional<qint64> roundedMean(const QList<WeekDayRow>& rows, Read read) {
    double sum = 0;
    int count = 0;
    for (const WeekDayRow& row : rows) {
        if (const std::optional<double> value = read(row)) {
            sum += *value;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return roundedInteger(sum / count); // halves away from zero
}

} // namespace

double WeekBarColumn::barHeight(const WeekDayRow& row, double maxHeight, double scaleCeiling) {
    if (!row.kcal || !row.kcalTarget || *row.kcalTarget <= 0 || scaleCeiling <= 0)
        return 0;
    // With a ceiling of 1.5 and a height of 100, 2400 of 2000 kcal gives 1.2 / 1.5 * 100 = 80,
    // while 3600 is capped at 1.5 and fills the 100. The floor of 2 keeps a day of 0 kcal visible.
    const double ratio = std::min(*row.kcal / *row.kcalTarget, scaleCeiling);
    return std::max(ratio / scaleCeiling * maxHeight, 2.0);
}

WeekBarColumn::Tone WeekBarColumn::tone(const WeekDayRow& row) {
    // Tested before the hit state, so a day still open is never drawn as over; an unknown flag
    // counts as not settled.
    if (!row.daySettled.value_or(false))
        return Tone::unsettled;
    return row.hitState == DayHitState::bad ? Tone::over : Tone::onTrack;
}

QString WeekBarColumn::accessibilityLabel(const WeekDayRow& row) {
    if (!row.kcal)
        return row.weekdayLabel + QStringLiteral(", no data");
    // Cuts the fraction off instead of rounding: 1850.9 is read out as 1850.
    return row.weekdayLabel + QStringLiteral(", ") +
           QString::number(qint64(std::trunc(*row.kcal))) + QStringLiteral(" kcal, ") +
           (row.daySettled.value_or(false) ? QStringLiteral("settled")
                                           : QStringLiteral("not settled"));
}

QString WeekViewModel::titleText(const std::optional<QDate>& weekStart,
                                 const std::optional<QDate>& weekEnd, const QLocale& locale) {
    if (!weekStart || !weekEnd)
        return QStringLiteral("WEEK");
    const auto format = [&locale](const QDate& date) {
        return DateText::format(date, DateText::Style::dayMonth, locale).toUpper();
    };
    return QStringLiteral("WEEK \u00b7 ") + format(*weekStart) + QStringLiteral(" TO ") +
           format(*weekEnd);
}

int WeekViewModel::settledCount(const QList<WeekDayRow>& rows) {
    int count = 0;
    for (const WeekDayRow& row : rows)
        count += row.daySettled.value_or(false) ? 1 : 0;
    return count;
}

std::optional<qint64> WeekViewModel::averageKcal(const QList<WeekDayRow>& rows) {
    return roundedMean(rows, [](const WeekDayRow& row) { return row.kcal; });
}

std::optional<qint64> WeekViewModel::averageProteinG(const QList<WeekDayRow>& rows) {
    return roundedMean(rows, [](const WeekDayRow& row) { return row.proteinG; });
}

std::optional<QString> WeekViewModel::weightRangeText(const QList<WeekDayRow>& rows) {
    std::optional<double> first;
    std::optional<double> last;
    int count = 0;
    for (const WeekDayRow& row : rows) {
        if (!row.latestWeightKg)
            continue;
        // Only the first weighed day sets this, while each later one overwrites the other end.
        // Weights of 80.5, 81.2 and 79.9 therefore read "80.5 to 79.9 kg", without the peak
        // between them.
        if (!first)
            first = row.latestWeightKg;
        last = row.latestWeightKg;
        ++count;
    }
    if (count < 2)
        return std::nullopt;
    return QString::asprintf("%.1f to %.1f kg", *first, *last);
}

WeekViewModel::WeekViewModel(APIClient* api, const Clock* clock, QString anchorISO, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_anchorISO(std::move(anchorISO))
    , m_store(api, clock) {
    connect(&m_store, &WeekDataStore::rowsChanged, this, &WeekViewModel::changed);
    connect(&m_store, &WeekDataStore::isLoadingChanged, this, &WeekViewModel::changed);
    connect(&m_store, &WeekDataStore::weekChanged, this, &WeekViewModel::changed);
}

WeekViewModel::Fields WeekViewModel::fields() const {
    Fields fields;
    const QList<WeekDayRow>& rows = m_store.rows();
    fields.title = titleText(m_store.weekStart(), m_store.weekEnd());
    fields.rows = rows;
    fields.today = DayKey::fromInstant(m_clock->now());
    fields.loading = m_store.isLoading();
    fields.settledCount = settledCount(rows);
    // Days after today have nothing eaten yet: they have no intake to average.
    QList<WeekDayRow> soFar;
    // The keys are compared as text, which follows the calendar only while they are zero-padded
    // and start with the year. Today itself is included, so its partial intake counts in the
    // averages.
    for (const WeekDayRow& row : rows) {
        if (row.date <= fields.today)
            soFar.append(row);
    }
    fields.averageKcal = averageKcal(soFar);
    fields.averageProteinG = averageProteinG(soFar);
    fields.weightRangeText = weightRangeText(rows);
    for (const WeekDayRow& row : rows)
        fields.photoNote = fields.photoNote || row.hasPhotoEstimates;
    return fields;
}

void WeekViewModel::shown() {
    m_store.load(m_anchorISO);
}
