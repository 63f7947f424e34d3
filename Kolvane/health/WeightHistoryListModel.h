#pragma once

#include "day/DayState.h"
#include "health/WeightSeries.h"
#include "platform/OwnedTask.h"

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <optional>

class APIClient;
class Clock;
class DayStateStore;
class HealthKitService;
class RestMutationSignal;
class WeightHealthPushModel;
class WeightHistoryStore;

// A weigh-in offered to the health store.
struct WeightPushTarget {
    QString id; // "row" for a weigh-in without one
    double weightKg = 0;
    QDateTime initialDate;
    friend bool operator==(const WeightPushTarget&, const WeightPushTarget&) = default;
};

// The day-by-day weigh-in history under the weight trend: every day of a
// window counted back from today (newest first), each opened day followed
// by its weigh-ins (or one empty row). The window starts as long as the
// trend range and only grows: with the range, when its oldest day comes into
// view while older weigh-ins exist, and to reach a day the user jumps to.
//
// Rows are keyed by id ("day-<key>", "empty-<key>", a weigh-in's own id or
// "entry-<key>-<index>"); every change inserts, removes or updates only the
// rows it touched, never resets the list. Also runs the selection of
// weigh-ins and their removal. GUI thread only.
class WeightHistoryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int maxWindowDays = 1000;
    static constexpr int growthStep = 30;

    enum class Kind {
        day,
        entry,
        entriesEmpty,
    };

    struct Item {
        Kind kind = Kind::day;
        QDate day;
        QString id;
        // entry: the weigh-in; day: the newest weigh-in of the day's group.
        std::optional<DayState::WeightSample> sample;
        int index = 0;         // entry: its place in the day's list
        bool open = false;     // day: opened
        bool marked = false;   // entry: selection mode shows its mark
        bool selected = false; // entry: in the selection
        friend bool operator==(const Item&, const Item&) = default;
    };

    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,
        DayKeyRole,
    };

    struct Services {
        APIClient* api = nullptr;
        WeightHistoryStore* history = nullptr;
        DayStateStore* dayState = nullptr;
        RestMutationSignal* mutations = nullptr; // refreshes the history on every change
        HealthKitService* health = nullptr;      // the push sheet's gate
        const Clock* clock = nullptr;
    };

    WeightHistoryListModel(const Services& services, WeightRange range, QObject* parent = nullptr);
    ~WeightHistoryListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const Item& item(int row) const { return m_items.at(row); }
    const QList<Item>& items() const { return m_items; }
    // The row of that id, or -1.
    int rowOf(const QString& id) const;

    int windowDays() const { return m_windowDays; }
    const QSet<QString>& expanded() const { return m_expanded; }
    const QMap<QString, QList<DayState::WeightSample>>& dayEntries() const { return m_dayEntries; }
    bool selectionMode() const { return m_selectionMode; }
    // In the order they were selected.
    const QStringList& selected() const { return m_selected; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const std::optional<WeightPushTarget>& pushTarget() const { return m_pushTarget; }
    QDateTime now() const;

    // The history store's weigh-ins by day key, each day newest first.
    // An opened day's weigh-ins: the last fetched list (even an empty one),
    // else the day's group, else none.
    QList<DayState::WeightSample> entries(const QDate& day) const;
    // Newest first by recording time (`createdAt`, else `loggedAt`).
    static bool entryOrder(const DayState::WeightSample& a, const DayState::WeightSample& b);
    static QString itemId(Kind kind, const QDate& day, const DayState::WeightSample* sample,
                          int index);
    // The local day of the oldest readable weigh-in of the history.
    std::optional<QDate> earliestHistoryDay() const;

    // "Today", "Yesterday", else the weekday, day and month (with the year
    // for another year) in the locale's order.
    QString dayLabel(const QDate& day) const;
    // The local time of day of a time string in the locale's short form.
    static std::optional<QString> timeLabel(const QString& stamp);
    // When the record was made, where that is more than 5 seconds away from
    // the weighing.
    static std::optional<QString> recordedAtLabel(const DayState::WeightSample& sample);
    // The two lines of a weigh-in row: "72.35" then " kg", with " · 18.5% fat"
    // when the body fat is known; the time of the weighing, then "· entered "
    // and the recording time when it was recorded apart.
    struct EntryTexts {
        QString weight;
        QString unit;
        QString times;
        friend bool operator==(const EntryTexts&, const EntryTexts&) = default;
    };
    static EntryTexts entryTexts(const DayState::WeightSample& sample);

    // The list came on screen: refreshes the history.
    void appear();
    // The trend's range changed: the window widens to it, never narrows.
    void setRange(WeightRange range);
    // A row came into view: the oldest day row grows the window by 30 days
    // while older weigh-ins exist, up to 1000.
    void extendWindowIfNeeded(int row);
    // Jumps to `day`: widens the window to list it, opens it and fetches it.
    // Gives the day's row, or -1 when it is not listed (a future day).
    int focus(const QDate& day);
    // The day row's tap: opens (and fetches) or closes the day.
    void toggleDay(const QDate& day);
    OwnedTask fetchDayEntries(QDate day);

    bool isSelected(const QString& id) const { return m_selected.contains(id); }
    void toggleSelected(const QString& id);
    void beginSelection(const QString& id);
    void cancelSelection();

    // Removes the weigh-ins at once here and in the history store, then on
    // the backend, then reloads the history, the opened days and the shown
    // day. Ignored while another removal runs.
    OwnedTask removeWeighIns(QStringList ids);

    // Offers the weigh-in of an entry row to the health store.
    void offerToHealth(int row);
    void clearPushTarget();
    // The push sheet's model for the current target; none without one.
    WeightHealthPushModel* makePushModel(QObject* parent) const;

signals:
    // Selection mode, the selection, busy or the error text changed.
    void stateChanged();
    void pushTargetChanged();

private:
    QDate today() const;
    void rebuildGroups();
    void rebuild();
    QList<Item> buildItems() const;
    void applyItems(QList<Item> next);
    void removeLocally(const QSet<QString>& ids);
    void setBusy(bool busy);
    OwnedTask refreshHistory();

    Services m_services;
    QList<Item> m_items;
    QMap<QString, QList<DayState::WeightSample>> m_groups;
    int m_windowDays;
    QSet<QString> m_expanded;
    QMap<QString, QList<DayState::WeightSample>> m_dayEntries;
    bool m_selectionMode = false;
    QStringList m_selected;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    std::optional<WeightPushTarget> m_pushTarget;
};
