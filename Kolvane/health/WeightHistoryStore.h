#pragma once

#include "day/DayState.h"
#include "platform/OwnedTask.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <coroutine>

class APIClient;
class LocalCache;

// The user's weigh-in history as the backend last delivered it (in its order,
// never sorted or merged), with an on-device copy so that a new process shows
// it before the network answers. The weight screens derive everything they
// show from it. One per app; GUI thread only.
class WeightHistoryStore : public QObject {
    Q_OBJECT

public:
    // How many weigh-ins a refresh asks for: a year of daily weighing, more
    // than the longest range any screen shows.
    static constexpr qint64 historyLimit = 365;

    // Reads the on-device copy at once. Registers itself with the cache's
    // sign-out wipe.
    WeightHistoryStore(APIClient* api, LocalCache* cache, QObject* parent = nullptr);
    ~WeightHistoryStore() override;

    const QList<DayState::WeightSample>& history() const { return m_history; }
    // A history was obtained: a non-empty copy at start, or a refresh that
    // succeeded (an empty answer too).
    bool hasLoaded() const { return m_hasLoaded; }
    bool refreshing() const { return m_refreshing; }

    // Fetches the history and replaces `history` with the answer, then writes
    // the copy. A failure is logged and keeps everything. Asked for while a
    // refresh runs, it runs once more after that one (several such asks
    // share that one run) and ends when that run ends, so an answer older
    // than the caller's change never has the last word.
    OwnedTask refresh();

    // Drops the weigh-ins with those ids (never one without an id) and
    // rewrites the copy; an empty set does nothing.
    void removeSamples(const QSet<QString>& ids);

    // Forgets the history of the account that signed out; an answer still
    // under way for it is dropped.
    void clear();

signals:
    void historyChanged();

private:
    // Suspends until the refresh under way (with its follow-up) has ended.
    QCoro::Task<> refreshEndedTask();
    void resumeWaiters();
    void setHistory(QList<DayState::WeightSample> history);
    void setRefreshing(bool refreshing);

    APIClient* m_api;
    LocalCache* m_cache;
    QList<DayState::WeightSample> m_history;
    bool m_hasLoaded = false;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    QList<std::coroutine_handle<>> m_waiters;
    quint64 m_account = 0; // counts sign-outs; an answer for an earlier one is dropped
};
