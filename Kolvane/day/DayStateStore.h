#pragma once

#include "day/DayState.h"
#include "platform/OwnedTask.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class APIClient;
class DayStateCache;
class DayStateReminders;
class RestMutationSignal;

// Holds the day the user is looking at and serves it cache-first: load()
// shows the cached copy at once and revalidates it from the backend in the
// background. Every fetched day is written back to the cache, fed to the
// recent foods and handed to the reminders. A rejected token is handed to
// the sign-out handler. Whenever the backend reports a change of history
// (RestMutationSignal), the loaded day is loaded again.
//
// Loads may overlap when the user moves between days faster than the
// backend answers; only the load asked for last may change what is shown.
// Lives on the GUI thread; pending work is dropped when the store goes.
class DayStateStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)

public:
    using UnauthorizedHandler = std::function<QCoro::Task<>()>;

    // The parts of the shown day a change touched, so that a screen's model
    // can pass over the changes that do not concern it.
    enum class Part {
        day = 0x01,      // another day, or none at all: every part
        slotList = 0x02, // the slots and the catch-up slots
        plan = 0x04,     // the plan
        progress = 0x08, // totals, what remains, streak, settled, weights, micros
        targets = 0x10,  // targets, the day type and its choices, a pending suggestion
        checkup = 0x20,  // the checkup, its fields and today's answers
        training = 0x40, // logged training and the suggestion
        other = 0x80     // gender, sheet sync, tool settings, frequent foods, flags
    };
    Q_DECLARE_FLAGS(Parts, Part)
    Q_FLAG(Parts)

    // What differs between two shown states (none when they are the same).
    static Parts changedParts(const std::optional<DayState>& before,
                              const std::optional<DayState>& after);

    // Loads the shown day again whenever `mutations` ticks. `reminders` is the
    // reminder scheduler, when the app has one.
    DayStateStore(APIClient* api, DayStateCache* cache, RestMutationSignal* mutations,
                  DayStateReminders* reminders = nullptr, QObject* parent = nullptr);
    ~DayStateStore() override;

    // The day shown; none before the first load and after a switch to a day
    // without a cached copy.
    const std::optional<DayState>& state() const { return m_state; }
    // The day key `state` belongs to.
    const std::optional<QString>& loadedDate() const { return m_loadedDate; }
    // From a load until its refresh has finished.
    bool isRefreshing() const { return m_isRefreshing; }
    // The outcome of the last failed refresh ("unauthorized" after a 401);
    // cleared by the next successful one.
    const std::optional<QString>& lastError() const { return m_lastError; }
    // Awaited when a refresh is answered 401; installed by the chat shell.
    const UnauthorizedHandler& onUnauthorized() const { return m_onUnauthorized; }
    void setOnUnauthorized(UnauthorizedHandler handler);

    APIClient* api() const { return m_api; }

    // True when the plan has entries and every one is verified.
    bool allPlanEntriesVerified() const;
    // The ids of the plan's unverified entries, in plan order.
    QList<QString> unverifiedPlanEntryIds() const;

    // Shows the cached copy of `dayKey` (or keeps the shown state when the same
    // day is loaded again without one), then fetches the day in the background.
    void load(const QString& dayKey);

    // Fetches a day for the caches and the reminders only; what the store
    // shows is left alone, and failures are only logged.
    OwnedTask revalidateSilently(QString dayKey);

    // The tool names whose completion makes the shown day stale: the loaded
    // day's list, or the built-in set when no day or no list is loaded.
    QSet<QString> refreshSet() const;
    // The one rule for a day after tools ran: when one of `toolNames` is in
    // the refresh set, `day` loads again if it is the one on display
    // (`viewedDay`), and its cached copy is refreshed silently otherwise.
    void refreshAfterTools(const QSet<QString>& toolNames, const QString& day,
                           const QString& viewedDay);

    // Sets the gender of the shown state at once (before the choice is saved)
    // and writes it through to the cache. Nothing without a state.
    void setGender(std::optional<DayGender> gender);

signals:
    // The shown state changed in `parts`.
    void stateChanged(DayStateStore::Parts parts);
    void loadedDateChanged();
    void isRefreshingChanged(bool isRefreshing);
    void lastErrorChanged();

private:
    OwnedTask refresh(QString dayKey, quint64 load);
    bool isCurrentLoad(quint64 load) const { return load == m_loadCount; }

    void setState(std::optional<DayState> state);
    void setLoadedDate(std::optional<QString> date);
    void setIsRefreshing(bool isRefreshing);
    void setLastError(std::optional<QString> error);

    std::optional<DayState> m_state;
    std::optional<QString> m_loadedDate;
    bool m_isRefreshing = false;
    std::optional<QString> m_lastError;
    UnauthorizedHandler m_onUnauthorized;

    APIClient* m_api;
    DayStateCache* m_cache;
    DayStateReminders* m_reminders;
    quint64 m_loadCount = 0; // numbers the loads, so that a late answer knows it is late
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DayStateStore::Parts)
