/*
 * Turns typed text into a weight, sends it to the backend for a given day, and on success passes
 * it to the health sync, runs the saved callback and asks the view to close. The text is parsed
 * afresh whenever a weight is needed, so no parsed value can go stale. A weight from the scale
 * takes a shorter path that skips parsing and the request.
 */
#include "health/WeightQuickLogModel.h"

#include "day/AmountEditModel.h"
#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "day/RelativeDayFormat.h"
#include "health/HealthWeightSyncStore.h"
#include "net/APIClient.h"
#include "net/LogWeightBody.h"
#include "net/LoggingEndpoints.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"

#include <charconv>
#include <cmath>

namespace {

// Strips only spaces and tabs; a line break stays and makes parseKg() refuse the text.
QString trimBlanks(QString text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

WeightQuickLogModel::WeightQuickLogModel(APIClient* api, const Clock* clock,
                                         DayStateStore* dayState, QString date,
                                         std::function<void()> onSaved, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_dayState(dayState)
    , m_date(std::move(date))
    , m_onSaved(std::move(onSaved)) {}

std::optional<double> WeightQuickLogModel::parseKg(const QString& text) {
    QString rest = text;
    // Every comma becomes a point, so "72,5" reads as 72.5, while "1,234.5" turns into "1.234.5"
    // and is refused below because the number ends early.
    rest.replace(u',', u'.');
    rest = trimBlanks(rest);
    if (rest.isEmpty())
        return std::nullopt;
    // Plain ASCII only: anything else cannot be part of a C number.
    for (QChar c : rest)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    const QByteArray ascii = rest.toLatin1();
    const char* begin = ascii.constData();
    const char* end = begin + ascii.size();
    // from_chars takes no leading plus; strtod does.
    if (*begin == '+') {
        ++begin;
        // Without this check "+-72" would reach from_chars as a valid "-72", and a lone "+" would
        // leave nothing to read.
        if (begin == end || *begin == '-' || *begin == '+')
            return std::nullopt;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    // from_chars accepts "nan", which passes both range comparisons, so it needs its own test;
    // infinity fails the upper limit.
    if (std::isnan(value) || value < minKg || value > maxKg)
        return std::nullopt;
    // 72.46 becomes 724.6, then 725, then 72.5. As the range is checked first, 29.96 is refused
    // although it would round to 30.0.
    return std::round(value * 10) / 10;
}

bool WeightQuickLogModel::showsRangeHint(const QString& text) {
    return !trimBlanks(text).isEmpty() && !parseKg(text);
}

QString WeightQuickLogModel::rangeText() {
    return tr("Enter a weight between 30 and 200 kg.");
}

void WeightQuickLogModel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

QString WeightQuickLogModel::dayLine() const {
    const QDateTime now = m_clock->now();
    if (m_date == DayKey::fromInstant(now))
        return {};
    return tr("Logs to %1").arg(RelativeDayFormat::titleUppercased(m_date, now.toLocalTime()));
}

void WeightQuickLogModel::prefill() {
    const auto& state = m_dayState->state();
    if (state && state->latestWeight) {
        // %g drops trailing zeros, so 72.50 fills in as "72.5".
        const QString formatted = QString::asprintf("%g", state->latestWeight->weightKg);
        // The weigh-in's own day by the text of its time, as the header reads it.
        if (state->latestWeight->loggedAt.startsWith(m_date))
            m_text = formatted;
        else
            m_placeholder = formatted;
        emit changed();
    }
    emit focusRequested();
}

OwnedTask WeightQuickLogModel::save() {
    const std::optional<double> kg = parsedKg();
    // Checked before the first suspension, so a second call during a save ends without sending the
    // weight twice.
    if (!kg || m_busy)
        co_return;
    m_errorText.reset();
    setBusy(true);
    LogWeightBody body;
    body.weightKg = *kg;
    body.loggedAt = LogWeightBody::loggedAtForDay(m_date, m_clock->now());
    bool saved = false;
    try {
        const auto envelope = co_await m_api->request(Endpoints::logWeight(body));
        // A request can fail in two ways, by an answer that carries an error or by an exception;
        // both leave `saved` false, so the sheet stays open with its text.
        if (envelope.error)
            m_errorText = tr("Could not save. Please try again.");
        else
            saved = true;
    } catch (const std::exception& error) {
        m_errorText = AmountEditModel::saveErrorMessage(error, rangeText());
    }
    if (saved) {
        Haptics::impact(HapticImpactStyle::light);
        if (m_healthSync) {
            // Logged for local noon of another day, or now for today.
            const QDateTime at = body.loggedAt
                                     ? QDateTime::fromString(*body.loggedAt, Qt::ISODateWithMs)
                                     : m_clock->now();
            // Uses the weight read at the start, not the field, which may have been edited during
            // the request. A time that does not parse falls back to now.
            m_healthSync->exportLoggedWeight(*kg, at.isValid() ? at : m_clock->now());
        }
        if (m_onSaved)
            m_onSaved();
        emit dismissRequested();
    }
    // The signal sent here also tells the view about an error text set above, which has no signal
    // of its own.
    setBusy(false);
}

void WeightQuickLogModel::applyScaleWeight(double kg) {
    // Keeps two decimals, so 72.37 shows as "72.37", where parseKg() would round to 72.4.
    m_text = QString::asprintf("%.2f", kg);
    emit changed();
    if (m_onSaved)
        m_onSaved();
    emit dismissRequested();
}

void WeightQuickLogModel::setBusy(bool busy) {
    m_busy = busy;
    emit changed();
}
