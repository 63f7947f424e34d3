/*
 * Copies the previous day's meals onto the card's day and keeps the outcome for a view: a running
 * flag, an error text and a count. The copy coroutine awaits the backend, updates these, emits
 * changed() and reloads the day only if something was copied. Dismissed days are stored through
 * DismissedDays under a single key.
 */
#include "day/MorningForkModel.h"

#include "day/DayEndpoints.h"
#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "day/DismissedDays.h"
#include "net/APIClient.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcFork, "com.kolvane.app.MorningFork")
} // namespace

// The store is held in a QPointer, so copy() notices if it was destroyed during the request; the
// other pointers are plain and must outlive their use here.
MorningForkModel::MorningForkModel(DayStateStore* dayState, APIClient* api, UserDefaults* defaults,
                                   const Clock* clock, QString date, QObject* parent)
    : QObject(parent)
    , m_dayState(dayState)
    , m_api(api)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_date(std::move(date)) {}

QDateTime MorningForkModel::now() const {
    return m_clock->now().toLocalTime();
}

QSet<QString> MorningForkModel::loadDismissedDays(UserDefaults& defaults, const QDateTime& now) {
    return DismissedDays::load(defaults, dismissedKey, now);
}

void MorningForkModel::markDismissed(UserDefaults& defaults, const QDateTime& now,
                                     const QString& day) {
    DismissedDays::mark(defaults, dismissedKey, day, now);
}

QString MorningForkModel::messageText(const std::optional<qint64>& copied) {
    // No count means no copy has succeeded yet, while 0 means one succeeded and found nothing; 3
    // gives "3 meals copied from yesterday."
    if (!copied)
        return tr("Nothing planned yet. Get exact amounts that hit your targets for today.");
    if (*copied >= 1)
        return QString::number(*copied) + QStringLiteral(" meals copied from yesterday.");
    return tr("Yesterday had nothing to copy. Start with a plan or log as you go.");
}

QString MorningForkModel::failureText() {
    return tr("Could not copy. Check your connection and try again.");
}

QString MorningForkModel::sourceDate() const {
    // Only a date that does not parse falls back to the day before the clock's today.
    if (const auto day = DayKey::toDate(m_date))
        return DayKey::fromDate(day->addDays(-1));
    return DayKey::offsetDays(-1, now());
}

OwnedTask MorningForkModel::copy() {
    if (m_inFlight)
        co_return;
    m_inFlight = true;
    m_errorText.reset();
    emit changed();
    std::optional<qint64> copied;
    try {
        const auto envelope = co_await m_api->request(Endpoints::repeatDay(sourceDate(), m_date));
        // Throwing sends a reported error down the same path as a failed request, with copied left
        // unset.
        if (envelope.error)
            throw std::runtime_error(envelope.error->toStdString());
        // An answer without a value or count reads as 0, so it leads to the message that there was
        // nothing to copy, not to the error text.
        copied = envelope.value ? envelope.value->copied.value_or(0) : 0;
    } catch (const std::exception& error) {
        qCInfo(lcFork) << "Copying yesterday's meals failed:" << describe(error);
    }
    m_inFlight = false;
    if (!copied) {
        // m_copied keeps the count of an earlier success.
        m_errorText = failureText();
        emit changed();
        co_return;
    }
    Haptics::impact(HapticImpactStyle::light);
    m_copied = copied;
    emit changed();
    // Last: the reload may take this card off the screen.
    if (*copied >= 1 && m_dayState)
        m_dayState->load(m_date);
}

void MorningForkModel::dismiss() {
    // Records the card's own day, so a tap after midnight does not mark the new one.
    if (m_defaults)
        markDismissed(*m_defaults, now(), m_date);
    Haptics::impact(HapticImpactStyle::light);
}
