/*
 * Builds the day list from three local sources, namely cached threads, today's day state and the
 * planned days, and publishes it through setters that signal only when a value differs. Both
 * refresh and addPlannedDate end in buildRows, which also prunes the planned days and writes the
 * pruned set back. The loads are coroutines that can overlap, so each carries a generation number
 * and stops once a newer one exists. Day keys are compared as text throughout, which needs their
 * text order to be date order.
 */
#include "chat/ChatHistoryStore.h"

#include "chat/ChatHistoryEndpoints.h"
#include "chat/ChatHistoryLog.h"
#include "chat/ChatHistoryReminders.h"
#include "chat/ChatHistoryStorage.h"
#include "day/DayKey.h"
#include "day/DayStateCache.h"
#include "net/APIClient.h"
#include "net/JsonWriter.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"

#include <QJsonArray>
#include <QMap>
#include <qcoro/qcorosignal.h>

#include <algorithm>

ChatHistoryStore::ChatHistoryStore(APIClient* api, ChatHistoryStorage* storage,
                                   DayStateCache* dayStates, const Clock& clock,
                                   ChatHistoryReminders* reminders, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_storage(storage)
    , m_dayStates(dayStates)
    , m_clock(clock)
    , m_reminders(reminders) {
    // Read in the body because m_plannedDates is declared before m_storage: in the initializer
    // list it would be set first, while m_storage was still uninitialized.
    m_plannedDates = loadPlannedDates();
}

ChatHistoryStore::~ChatHistoryStore() = default;

QString ChatHistoryStore::todayKey() const {
    return DayKey::fromInstant(m_clock.now());
}

std::optional<QDate> ChatHistoryStore::parseLocalDate(const QString& key) {
    return DayKey::toDate(key);
}

// The generation and m_loading are set before load is called, since a coroutine may run some way
// before it first suspends. A second refresh during a load raises the number, for example from 4
// to 5, so load 4 finds a mismatch when it resumes and ends without a signal.
void ChatHistoryStore::refresh() {
    setRows(buildRows());
    setIsRefreshing(true);
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    load(generation);
}

OwnedTask ChatHistoryStore::load(quint64 generation) {
    std::optional<HistoryThreadList> list;
    std::optional<QString> failure;
    try {
        list = co_await m_api->request(Endpoints::chatThreads());
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // A load that a later refresh superseded applies nothing and leaves the
    // refreshing state to the later one.
    if (generation != m_loadGeneration)
        co_return;

    // On failure the cached threads, cursor and rows stay as they were and the reminder is not
    // synced, but the load still ends normally below, so waiters are released.
    if (failure) {
        qCCritical(lcChatHistory, "threads load failed: %s", qUtf8Printable(*failure));
    } else {
        // Must come before buildRows, which reads the threads from storage and not from the
        // answer.
        m_storage->replaceThreads(list->threads);
        setNextCursor(list->nextCursor);
        setRows(buildRows());

        const QString today = todayKey();
        // Stays false when today's row comes from the day state and not from a thread, as only
        // thread rows copy hasOpenPlan.
        bool openPlan = false;
        for (const DayRow& row : std::as_const(m_rows)) {
            if (row.threadLocalDate == today) {
                openPlan = row.hasOpenPlan;
                break;
            }
        }
        if (m_reminders) {
            co_await m_reminders->syncOpenPlanNudge(openPlan, today);
        }
        // Checked again because a refresh may have started during the reminder await; clearing
        // m_loading here would then end the newer load's refreshing state too early.
        if (generation != m_loadGeneration)
            co_return;
    }
    // Cleared before loadFinished is emitted, so that a resumed waitForLoad sees the load as over.
    m_loading = false;
    setIsRefreshing(false);
    emit loadFinished();
}

namespace {

// An owned task awaits tasks only, not a signal.
QCoro::Task<> nextLoadFinished(ChatHistoryStore* store) {
    co_await qCoro(store, &ChatHistoryStore::loadFinished);
}

} // namespace

OwnedTask ChatHistoryStore::waitForLoad() {
    // A loop and not a single wait, since a slot on loadFinished may start another refresh before
    // the waiter checks. Superseded loads emit nothing, so the waiter sleeps through them.
    while (m_loading)
        co_await nextLoadFinished(this);
}

bool ChatHistoryStore::addPlannedDate(const QString& day) {
    const QString today = todayKey();
    if (day == today || today >= day)
        return false;
    if (m_plannedDates.contains(day)) {
        // Observers hear of the insertion even when the day was planned already.
        emit plannedDatesChanged();
        return false;
    }
    m_plannedDates.insert(day);
    emit plannedDatesChanged();
    persistPlannedDates();
    // buildRows drops the new day from the planned set again if a cached thread already exists for
    // it; the result is still true.
    setRows(buildRows());
    return true;
}

// Not a pure read: it can change and persist m_plannedDates. The map holds one row per day, filled
// by priority: threads first, then today, planned days and placeholders.
QList<ChatHistoryStore::DayRow> ChatHistoryStore::buildRows() {
    const QString today = todayKey();
    const QList<HistoryThread> cached = m_storage->threads();
    QSet<QString> threadDays;
    for (const HistoryThread& thread : cached)
        threadDays.insert(thread.threadLocalDate);

    // Planned days leave once they are no longer ahead or have a thread.
    QSet<QString> kept;
    for (const QString& day : std::as_const(m_plannedDates)) {
        if (day > today && !threadDays.contains(day))
            kept.insert(day);
    }
    // Storage is written only when a day was dropped, so ordinary rebuilds cost no write.
    if (kept != m_plannedDates) {
        setPlannedDates(kept);
        persistPlannedDates();
    }

    QMap<QString, DayRow> byDay;
    for (const HistoryThread& thread : cached) {
        DayRow row;
        row.threadLocalDate = thread.threadLocalDate;
        row.threadId = thread.id;
        row.totals = thread.totals;
        row.targets = thread.targets;
        row.weightKg = thread.weightKg;
        row.training = thread.training;
        row.isFuture = today < thread.threadLocalDate;
        row.hasOpenPlan = thread.hasOpenPlan;
        // Inserting replaces, so of two threads with the same day the later one in the cached list
        // wins.
        byDay.insert(thread.threadLocalDate, row);
    }

    if (!byDay.contains(today)) {
        DayRow row;
        row.threadLocalDate = today;
        if (const std::optional<DayState> state = m_dayStates->dayState(today)) {
            row.totals = state->totals;
            row.targets = state->targets;
            if (state->latestWeight)
                row.weightKg = state->latestWeight->weightKg;
            row.training = state->training;
        }
        byDay.insert(today, row);
    }

    for (const QString& day : std::as_const(kept)) {
        if (!byDay.contains(day)) {
            DayRow row;
            row.threadLocalDate = day;
            row.isFuture = true;
            byDay.insert(day, row);
        }
    }

    // The map is sorted, so its first key is the earliest day; today is always
    // in it, so that day is on or before today.
    const std::optional<QDate> earliest = parseLocalDate(byDay.firstKey());
    const std::optional<QDate> end = parseLocalDate(today);
    if (earliest && end) {
        // The limit is 1098 days. With the oldest row 10 days back the walk starts there; with it
        // 2000 days back it starts 1098 days back, and the old row itself stays in the list with
        // the gap after it unfilled.
        QDate cursor = std::max(*earliest, end->addDays(-maxPlaceholderDays));
        while (cursor <= *end) {
            const QString key = DayKey::fromDate(cursor);
            if (!byDay.contains(key)) {
                DayRow row;
                row.threadLocalDate = key;
                row.isPlaceholder = true;
                byDay.insert(key, row);
            }
            cursor = cursor.addDays(1);
        }
    }

    QList<DayRow> rows = byDay.values(); // ascending by day key
    std::reverse(rows.begin(), rows.end());
    return rows;
}

void ChatHistoryStore::persistPlannedDates() {
    // Sorted because a QSet has no fixed order; equal sets thus give the same stored array.
    QStringList sorted(m_plannedDates.cbegin(), m_plannedDates.cend());
    std::sort(sorted.begin(), sorted.end());
    m_storage->setDefaultsData(plannedDatesKey,
                               JsonWriter::encode(QJsonArray::fromStringList(sorted)));
}

// Missing or undecodable data counts as no planned days. Days that have passed since they were
// stored are still returned here and leave at the next buildRows.
QSet<QString> ChatHistoryStore::loadPlannedDates() {
    const std::optional<QByteArray> data = m_storage->defaultsData(plannedDatesKey);
    if (!data)
        return {};
    try {
        const QList<QString> days = JsonReader::parse(*data).read<QList<QString>>();
        return QSet<QString>(days.cbegin(), days.cend());
    } catch (const DecodingError&) {
        return {};
    }
}

void ChatHistoryStore::setRows(QList<DayRow> rows) {
    if (rows == m_rows)
        return;
    m_rows = std::move(rows);
    emit rowsChanged();
}

void ChatHistoryStore::setIsRefreshing(bool isRefreshing) {
    if (isRefreshing == m_isRefreshing)
        return;
    m_isRefreshing = isRefreshing;
    emit isRefreshingChanged(isRefreshing);
}

void ChatHistoryStore::setNextCursor(std::optional<QString> cursor) {
    if (cursor == m_nextCursor)
        return;
    m_nextCursor = std::move(cursor);
    emit nextCursorChanged();
}

void ChatHistoryStore::setPlannedDates(QSet<QString> dates) {
    if (dates == m_plannedDates)
        return;
    m_plannedDates = std::move(dates);
    emit plannedDatesChanged();
}
