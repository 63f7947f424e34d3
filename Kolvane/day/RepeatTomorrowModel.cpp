/*
 * Copies one day's meals onto the next day and keeps the outcome for display. copy() marks itself
 * busy, awaits the reply, then stores either the count or the failure text, emitting changed at
 * the start and at the end.
 */
#include "day/RepeatTomorrowModel.h"

#include "day/DayEndpoints.h"
#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "net/APIClient.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"

#include <QTimer>

RepeatTomorrowModel::RepeatTomorrowModel(DayStateStore* dayState, APIClient* api,
                                         const Clock* clock, QString date, QObject* parent)
    : QObject(parent)
    , m_dayState(dayState)
    , m_api(api)
    , m_clock(clock)
    , m_date(std::move(date)) {}

QString RepeatTomorrowModel::targetDate() const {
    // Calendar arithmetic carries over month ends: 31 January gives 1 February. Only a date that
    // cannot be read falls back to the day after now.
    if (const auto day = DayKey::toDate(m_date))
        return DayKey::fromDate(day->addDays(1));
    return DayKey::offsetDays(1, m_clock->now().toLocalTime());
}

QString RepeatTomorrowModel::statusText(const std::optional<qint64>& copied) {
    if (!copied)
        return tr("Ready to get tomorrow sorted?");
    if (*copied <= 0)
        return tr("Nothing to copy yet. Log your meals first, then try again.");
    return QString::number(*copied) + QStringLiteral(" meals copied to tomorrow.");
}

QString RepeatTomorrowModel::failureText() {
    return QStringLiteral("Could not copy. Check your connection and try again.");
}

OwnedTask RepeatTomorrowModel::copy() {
    // Tested and set with no wait in between, so a double tap sends one request.
    if (m_inFlight)
        co_return;
    m_inFlight = true;
    m_errorText.reset();
    emit changed();

    const QString target = targetDate();
    APIClient* api = m_api;
    std::optional<qint64> copied;
    try {
        const auto envelope = co_await api->request(Endpoints::repeatDay(m_date, target));
        // A reply with an error leaves copied empty and ends as a failure, like an exception. A
        // reply without a count is a success with 0.
        if (!envelope.error)
            copied = envelope.value ? envelope.value->copied.value_or(0) : 0;
    } catch (const std::exception&) {
    }
    if (copied) {
        Haptics::impact(HapticImpactStyle::light);
        m_copied = copied;
        if (*copied >= 1 && m_dayState) {
            const QPointer<DayStateStore> store = m_dayState;
            // Runs on a later turn of the event loop, after the busy state is cleared. The store
            // is the timer's context, so the call is dropped if the store goes first, and it needs
            // nothing from this model.
            QTimer::singleShot(0, store, [store, target] {
                if (store)
                    store->revalidateSilently(target);
            });
        }
    } else {
        // m_copied is left alone, so the count of an earlier copy can stand beside the error.
        m_errorText = failureText();
    }
    m_inFlight = false;
    emit changed();
}
