#pragma once

#include "day/DayState.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// What the day-state store needs of the local cache: one stored day per day
// key, and the recent-foods feed. The stored form is the day's JSON, so a day
// read back went through the same lenient decoder as the backend's answer.
class DayStateCache {
public:
    virtual ~DayStateCache() = default;

    // The cached state of a day; none on a miss, a failed read or a stored
    // copy that does not decode. Never logs.
    virtual std::optional<DayState> dayState(const QString& dayKey) = 0;
    // Writes (or replaces) the stored day. Failures are logged and dropped.
    virtual void upsertDayState(const DayState& state, const QString& dayKey) = 0;
    // Feeds the foods of the state's plan into the recent-foods cache.
    virtual void absorbPlanFoods(const DayState& state, const QString& dayKey) = 0;
};

// Keeps each day's JSON in memory for the life of the process; for tests of
// the day store. It keeps no recent foods.
class InMemoryDayStateCache : public DayStateCache {
public:
    std::optional<DayState> dayState(const QString& dayKey) override;
    void upsertDayState(const DayState& state, const QString& dayKey) override;
    void absorbPlanFoods(const DayState& state, const QString& dayKey) override;

    // The stored JSON of a day; empty when there is none.
    void setStoredJson(const QString& dayKey, const QByteArray& json) { m_rows[dayKey] = json; }
    void remove(const QString& dayKey) { m_rows.remove(dayKey); }
    void clear() { m_rows.clear(); }

private:
    QHash<QString, QByteArray> m_rows;
};
