#pragma once

#include "chat/HistoryDayRow.h"
#include "chat/HistoryThread.h"
#include "day/DayMacros.h"
#include "day/DayTrainingEntry.h"
#include "platform/OwnedTask.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class APIClient;
class ChatHistoryReminders;
class ChatHistoryStorage;
class Clock;
class DayStateCache;

// The day drawer's list of days, newest first: one row per day that has a
// cached chat thread, today, the future days the user planned ahead, and
// placeholders for the days between the oldest listed day and today. A
// refresh shows the cached state at once, then loads the threads from the
// backend, caches them and builds the list again. Lives on the GUI thread.
class ChatHistoryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY isLoadingMoreChanged)

public:
    using DayRow = HistoryDayRow;

    // The user-defaults key of the planned days: a JSON array of day keys.
    static inline const QString plannedDatesKey =
        QStringLiteral("ChatHistoryStore.plannedDates.v1");
    // Placeholder rows reach back at most this many days before today, so that
    // a bogus early date from the server cannot fill the list with a row for
    // every day since.
    static constexpr int maxPlaceholderDays = 3 * 366;

    // `reminders` is the reminder scheduler, when the app has one; `clock`
    // says which day is today. Reads the planned days; builds no rows and
    // sends nothing.
    ChatHistoryStore(APIClient* api, ChatHistoryStorage* storage, DayStateCache* dayStates,
                     const Clock& clock, ChatHistoryReminders* reminders = nullptr,
                     QObject* parent = nullptr);
    ~ChatHistoryStore() override;

    const QList<DayRow>& rows() const { return m_rows; }
    bool isRefreshing() const { return m_isRefreshing; }
    // Observable for a drawer that pages its history; the list is always
    // loaded whole from its start, so no operation of the store sets it.
    bool isLoadingMore() const { return m_isLoadingMore; }
    // The `nextCursor` of the last threads answer; kept for observers only.
    const std::optional<QString>& nextCursor() const { return m_nextCursor; }
    const QSet<QString>& plannedDates() const { return m_plannedDates; }

    // Rebuilds the rows from the cache, then loads the threads from the
    // backend; a load still running is superseded and applies nothing.
    void refresh();
    // Plans a day ahead. False when the day is not after today or was planned already.
    bool addPlannedDate(const QString& day);

    // Today's day key by the store's clock, and the date a day key names.
    QString todayKey() const;
    static std::optional<QDate> parseLocalDate(const QString& key);

    // Finishes when the load started last has ended (tests, and callers
    // that need the list as the backend has it).
    OwnedTask waitForLoad();

signals:
    void rowsChanged();
    void isRefreshingChanged(bool isRefreshing);
    void isLoadingMoreChanged(bool isLoadingMore);
    void nextCursorChanged();
    void plannedDatesChanged();
    void loadFinished();

private:
    OwnedTask load(quint64 generation);
    QList<DayRow> buildRows();
    void persistPlannedDates();
    QSet<QString> loadPlannedDates();

    void setRows(QList<DayRow> rows);
    void setIsRefreshing(bool isRefreshing);
    void setNextCursor(std::optional<QString> cursor);
    void setPlannedDates(QSet<QString> dates);

    QList<DayRow> m_rows;
    bool m_isRefreshing = false;
    bool m_isLoadingMore = false;
    std::optional<QString> m_nextCursor;
    QSet<QString> m_plannedDates;

    APIClient* m_api;
    ChatHistoryStorage* m_storage;
    DayStateCache* m_dayStates;
    const Clock& m_clock;
    ChatHistoryReminders* m_reminders;
    quint64 m_loadGeneration = 0; // the load started last; older loads apply nothing
    bool m_loading = false;
};
