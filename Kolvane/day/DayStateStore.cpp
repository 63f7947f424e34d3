/*
 * Serves a day in two steps: load() publishes the cached copy synchronously, then a zero timer
 * starts refresh(), which fetches the day and replaces what is shown. Each load takes a number
 * from a running counter, and refresh() compares it after its awaits to learn whether it may still
 * touch the shown state. The private setters compare before they assign and signal real
 * differences only; for the state, changedParts() turns the difference into the flags sent along.
 * revalidateSilently() takes no number, so it neither outdates a load nor is outdated by one.
 */
#include "day/DayStateStore.h"

#include "day/DayStateCache.h"
#include "day/DayStateEndpoints.h"
#include "day/DayStateReminders.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/RestMutationSignal.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcDayStateStore, "com.kolvane.app.DayStateStore")

namespace {

// One fetch as plain data: either `state` is set or `errorText` describes the failure, with
// `unauthorized` marking the one failure that has its own path.
struct FetchOutcome {
    std::optional<DayState> state;
    bool unauthorized = false;
    QString errorText;
};

// Turns exceptions into an outcome, so both callers can branch on plain values. The key comes by
// value because the coroutine may outlive the caller's string.
QCoro::Task<FetchOutcome> fetchDay(APIClient* api, QString dayKey) {
    FetchOutcome outcome;
    try {
        outcome.state = co_await api->request(Endpoints::dayState(dayKey));
    } catch (const APIError& error) {
        // Only an APIError carries the kind that tells a 401 apart; other exceptions yield text
        // alone.
        outcome.unauthorized = error.kind() == APIError::Case::unauthorized;
        outcome.errorText = error.debugDescription();
    } catch (const std::exception& error) {
        outcome.errorText = describe(error);
    }
    co_return outcome;
}

} // namespace

DayStateStore::DayStateStore(APIClient* api, DayStateCache* cache, RestMutationSignal* mutations,
                             DayStateReminders* reminders, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_cache(cache)
    , m_reminders(reminders) {
    // A change of history may change the day shown: fetch it again.
    connect(mutations, &RestMutationSignal::tickChanged, this, [this] {
        // Ticks before the first load are ignored. Later ones take a new load number, which
        // outdates a fetch still on its way.
        if (m_loadedDate)
            load(*m_loadedDate);
    });
}

DayStateStore::~DayStateStore() = default;

void DayStateStore::setOnUnauthorized(UnauthorizedHandler handler) {
    m_onUnauthorized = std::move(handler);
}

bool DayStateStore::allPlanEntriesVerified() const {
    // An empty plan must be ruled out here, because all_of is true for an empty range.
    if (!m_state || !m_state->plan || m_state->plan->entries.isEmpty())
        return false;
    return std::all_of(m_state->plan->entries.cbegin(), m_state->plan->entries.cend(),
                       [](const DayPlanEntry& entry) { return entry.verified; });
}

QList<QString> DayStateStore::unverifiedPlanEntryIds() const {
    QList<QString> ids;
    if (!m_state || !m_state->plan)
        return ids;
    for (const DayPlanEntry& entry : m_state->plan->entries) {
        if (!entry.verified)
            ids.append(entry.id);
    }
    return ids;
}

void DayStateStore::load(const QString& dayKey) {
    if (auto cached = m_cache->dayState(dayKey)) {
        // State first, key second: on a switch of days, a slot connected directly to stateChanged
        // still reads the previous loadedDate().
        setState(cached);
        setLoadedDate(dayKey);
        m_cache->absorbPlanFoods(*cached, dayKey);
    } else if (m_loadedDate != dayKey) {
        // Another day without a cached copy: show nothing rather than the
        // wrong day. A reload of the same day keeps what is shown.
        setState(std::nullopt);
        setLoadedDate(dayKey);
    }
    setIsRefreshing(true);

    // Example: loading Monday takes number 1, then Tuesday takes 2. When Monday's answer arrives,
    // 1 is compared with 2, so Tuesday stays on display.
    const quint64 load = ++m_loadCount;
    // A task of its own, after load() has returned; the timer's context ends
    // it with the store.
    QTimer::singleShot(0, this, [this, dayKey, load] { refresh(dayKey, load); });
}

OwnedTask DayStateStore::refresh(QString dayKey, quint64 load) {
    const FetchOutcome outcome = co_await fetchDay(m_api, dayKey);
    // An answer for a load that has since been superseded (the user moved to
    // another day, or the day was loaded again) still feeds the caches, but
    // must not replace what the newer load shows.
    const bool current = isCurrentLoad(load);

    if (outcome.state) {
        // Refers into `outcome`, which lives in the coroutine frame and so stays valid across the
        // await below.
        const DayState& state = *outcome.state;
        if (current) {
            setState(state);
            setLoadedDate(dayKey);
        }
        m_cache->upsertDayState(state, dayKey);
        m_cache->absorbPlanFoods(state, dayKey);
        if (current)
            setLastError(std::nullopt);
        if (DayStateReminders* reminders = m_reminders) {
            // The day must be handed over before reconcile(), which schedules from it. This
            // happens for superseded answers too.
            reminders->setLastSeenDayState(state);
            co_await reminders->reconcile();
        }
    } else if (outcome.unauthorized) {
        qCCritical(lcDayStateStore) << "day-state 401 — bearer rejected, handing off to sign-out";
        // For a superseded load a 401 is only logged: no error is shown and no hand-off follows.
        if (current) {
            setLastError(QStringLiteral("unauthorized"));
            // The local copy keeps the callable alive while it is awaited, even if
            // setOnUnauthorized() replaces the member meanwhile. An empty handler skips the block.
            if (const UnauthorizedHandler handler = m_onUnauthorized) {
                // A failing hand-off ends here, so the refreshing flag below is still cleared.
                try {
                    co_await handler();
                } catch (const std::exception& error) {
                    qCCritical(lcDayStateStore).noquote()
                        << QStringLiteral("sign-out hand-off failed: %1").arg(describe(error));
                }
            }
        }
    } else {
        qCCritical(lcDayStateStore).noquote()
            << QStringLiteral("day-state revalidate failed: %1").arg(outcome.errorText);
        // The shown state is left as it was; only the error text tells of the failure.
        if (current)
            setLastError(outcome.errorText);
    }
    // Asked again instead of reusing `current`: a newer load may have started during the awaits
    // above, and the flag then belongs to that load's own refresh.
    if (isCurrentLoad(load))
        setIsRefreshing(false);
}

OwnedTask DayStateStore::revalidateSilently(QString dayKey) {
    const FetchOutcome outcome = co_await fetchDay(m_api, dayKey);
    // A 401 has no path of its own here: it is logged like other failures, without calling the
    // sign-out handler.
    if (!outcome.state) {
        qCCritical(lcDayStateStore).noquote()
            << QStringLiteral("silent day-state revalidate failed for %1: %2")
                   .arg(dayKey, outcome.errorText);
        co_return;
    }
    m_cache->upsertDayState(*outcome.state, dayKey);
    m_cache->absorbPlanFoods(*outcome.state, dayKey);
    if (DayStateReminders* reminders = m_reminders) {
        reminders->setLastSeenDayState(*outcome.state);
        co_await reminders->reconcile();
    }
}

QSet<QString> DayStateStore::refreshSet() const {
    // A present but empty list passes this test and gives an empty set, which intersects nothing.
    if (m_state && m_state->refreshOnToolCalls)
        return QSet<QString>(m_state->refreshOnToolCalls->begin(),
                             m_state->refreshOnToolCalls->end());
    return defaultRefreshToolNames();
}

void DayStateStore::refreshAfterTools(const QSet<QString>& toolNames, const QString& day,
                                      const QString& viewedDay) {
    // One shared name is enough. The set comes from the state on display, even when `day` is
    // another day.
    if (!refreshSet().intersects(toolNames))
        return;
    if (day == viewedDay)
        load(day);
    else
        revalidateSilently(day);
}

// Compares group by group, so flags add up: changed totals and changed targets give progress |
// targets, 0x08 | 0x10 = 0x18.
DayStateStore::Parts DayStateStore::changedParts(const std::optional<DayState>& before,
                                                 const std::optional<DayState>& after) {
    using DayRecordHelpers::sameFields;
    // Two absent states are equal and give no flag; exactly one absent gives `day`.
    if (!before || !after)
        return before.has_value() == after.has_value() ? Parts() : Parts(Part::day);
    const DayState& a = *before;
    const DayState& b = *after;
    // Returns `day` alone, without the finer flags, so a listener has to test for it beside its
    // own part. Two states that both lack a date go on to the group comparison.
    if (a.date != b.date)
        return Part::day;
    // Each member except `date` sits in one group below. A new member needs a place too, since the
    // fallback at the end runs only when no group differs.
    Parts parts;
    if (!sameFields(std::tie(a.slots_, a.catchUpSlots), std::tie(b.slots_, b.catchUpSlots)))
        parts |= Part::slotList;
    if (!DayRecordHelpers::sameValue(a.plan, b.plan))
        parts |= Part::plan;
    if (!sameFields(std::tie(a.totals, a.remainingKcal, a.streak, a.daySettled, a.latestWeight,
                             a.recentWeights, a.micros, a.hasPhotoEstimates),
                    std::tie(b.totals, b.remainingKcal, b.streak, b.daySettled, b.latestWeight,
                             b.recentWeights, b.micros, b.hasPhotoEstimates)))
        parts |= Part::progress;
    if (!sameFields(std::tie(a.targets, a.activeTargetType, a.availableTargetTypes,
                             a.activeTargetSource, a.pendingTargetSuggestion),
                    std::tie(b.targets, b.activeTargetType, b.availableTargetTypes,
                             b.activeTargetSource, b.pendingTargetSuggestion)))
        parts |= Part::targets;
    if (!sameFields(std::tie(a.checkup, a.checkupFieldDefs, a.checkupToday),
                    std::tie(b.checkup, b.checkupFieldDefs, b.checkupToday)))
        parts |= Part::checkup;
    if (!sameFields(std::tie(a.training, a.trainingSuggestion),
                    std::tie(b.training, b.trainingSuggestion)))
        parts |= Part::training;
    if (!sameFields(std::tie(a.gender, a.refreshOnToolCalls, a.toolDisplay, a.sheetSync,
                             a.betaFeaturesEnabled, a.frequentFoods),
                    std::tie(b.gender, b.refreshOnToolCalls, b.toolDisplay, b.sheetSync,
                             b.betaFeaturesEnabled, b.frequentFoods)))
        parts |= Part::other;
    // A member none of the groups names still counts as a change.
    if (!parts && !DayRecordHelpers::sameValue(a, b))
        parts = Part::other;
    return parts;
}

void DayStateStore::setGender(std::optional<DayGender> gender) {
    if (!m_state)
        return;
    // Bypasses setState(), so the signal goes out even when the gender is unchanged.
    m_state->gender = gender;
    emit stateChanged(Part::other);
    // Stores the whole shown state, so the next cache-first load of this day starts with the new
    // gender.
    if (m_loadedDate)
        m_cache->upsertDayState(*m_state, *m_loadedDate);
}

void DayStateStore::setState(std::optional<DayState> state) {
    // Must run before the move below, while m_state still holds the old day. A fetched day equal
    // to the cached copy stops here and raises no signal.
    const Parts parts = changedParts(m_state, state);
    if (!parts)
        return;
    m_state = std::move(state);
    emit stateChanged(parts);
}

void DayStateStore::setLoadedDate(std::optional<QString> date) {
    if (m_loadedDate == date)
        return;
    m_loadedDate = std::move(date);
    emit loadedDateChanged();
}

void DayStateStore::setIsRefreshing(bool isRefreshing) {
    // With overlapping loads the flag is already true, so the second load signals nothing.
    if (m_isRefreshing == isRefreshing)
        return;
    m_isRefreshing = isRefreshing;
    emit isRefreshingChanged(isRefreshing);
}

void DayStateStore::setLastError(std::optional<QString> error) {
    if (m_lastError == error)
        return;
    m_lastError = std::move(error);
    emit lastErrorChanged();
}
