/*
 * Fills the history from the on-device copy at construction, then lets each refresh replace it
 * with the backend's answer. One coroutine makes the requests; callers that arrive while it runs
 * raise a flag and wait until its loop ends. An answer that arrives after a sign-out is dropped.
 */
#include "health/WeightHistoryStore.h"

#include "cache/LocalCache.h"
#include "day/WeightHistoryEndpoints.h"
#include "net/APIClient.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWeightHistoryStore, "com.kolvane.app.WeightHistoryStore")

WeightHistoryStore::WeightHistoryStore(APIClient* api, LocalCache* cache, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_cache(cache) {
    if (auto stored = m_cache->loadWeightHistory(); stored && !stored->isEmpty()) {
        m_history = std::move(*stored);
        m_hasLoaded = true;
    }
    m_cache->setWeightHistoryWipe([this] { clear(); });
}

WeightHistoryStore::~WeightHistoryStore() {
    // The wipe callback holds a bare `this`, so it must be replaced before the object goes away.
    m_cache->setWeightHistoryWipe({});
    // Callers waiting for a follow-up that will never come end now.
    resumeWaiters();
}

QCoro::Task<> WeightHistoryStore::refreshEndedTask() {
    struct Waiter {
        QList<std::coroutine_handle<>>* waiters;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { waiters->append(handle); }
        void await_resume() const noexcept {}
    };
    // This suspends even when nothing is running, so await it only while `m_refreshing` is set:
    // otherwise no loop is there to resume the handle.
    co_await Waiter{&m_waiters};
}

void WeightHistoryStore::resumeWaiters() {
    // The list is emptied first because a resumed caller may call refresh() again and append to
    // `m_waiters` during the loop.
    const QList<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

OwnedTask WeightHistoryStore::refresh() {
    if (m_refreshing) {
        m_refreshAgain = true;
        co_await refreshEndedTask();
        co_return;
    }
    setRefreshing(true);
    do {
        // Lowered before the request, so an ask made during it causes another turn: three asks
        // during one request lead to one more request, not three.
        m_refreshAgain = false;
        const quint64 account = m_account;
        std::optional<QList<DayState::WeightSample>> answer;
        try {
            answer = co_await m_api->request(Endpoints::weightHistory(historyLimit));
        } catch (const std::exception& error) {
            qCCritical(lcWeightHistoryStore).noquote()
                << QStringLiteral("weight-history refresh failed: %1").arg(describe(error));
        }
        if (answer && account == m_account) {
            // An answer that repeats the loaded history is the copy already
            // on the device: a year of it takes milliseconds to write again.
            const bool unchanged = m_hasLoaded && *answer == m_history;
            setHistory(*answer);
            m_hasLoaded = true;
            if (!unchanged)
                m_cache->saveWeightHistory(*answer);
        }
    } while (m_refreshAgain);
    // Lowered before the waiters resume, so one that refreshes again starts a new run.
    setRefreshing(false);
    resumeWaiters();
}

void WeightHistoryStore::removeSamples(const QSet<QString>& ids) {
    if (ids.isEmpty())
        return;
    m_history.removeIf([&](const DayState::WeightSample& sample) {
        return sample.id && ids.contains(*sample.id);
    });
    emit historyChanged();
    m_cache->saveWeightHistory(m_history);
}

void WeightHistoryStore::clear() {
    ++m_account;
    m_hasLoaded = false;
    setHistory({});
}

void WeightHistoryStore::setHistory(QList<DayState::WeightSample> history) {
    if (history == m_history)
        return;
    m_history = std::move(history);
    emit historyChanged();
}

void WeightHistoryStore::setRefreshing(bool refreshing) {
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
}
