/*
 * Feeds the day-type chip from the day store and passes a chosen type on to the backend. Nothing
 * is cached: each getter reads the store's current state, so a listener only has to ask again
 * after changed(). The store is held weakly, and once it is gone the getters answer as for a day
 * without data.
 */
#include "day/DayTypeChipModel.h"

#include "day/DayStateStore.h"
#include "platform/Clock.h"

DayTypeChipModel::DayTypeChipModel(DayStateStore* dayState, APIClient* api, const Clock* clock,
                                   QString date, QObject* parent)
    : QObject(parent)
    , m_dayState(dayState)
    , m_api(api)
    , m_clock(clock)
    , m_date(std::move(date)) {
    // now() dereferences the clock without a check, so it must not be null; the store and the
    // client may be.
    Q_ASSERT(m_clock);
    if (dayState)
        connect(dayState, &DayStateStore::stateChanged, this, &DayTypeChipModel::changed);
}

QDateTime DayTypeChipModel::now() const {
    return m_clock->now();
}

std::optional<DayTypeChoice::Chip> DayTypeChipModel::chip() const {
    return m_dayState ? DayTypeChoice::chip(m_dayState->state()) : std::nullopt;
}

QList<DayAvailableTargetType> DayTypeChipModel::availableTypes() const {
    if (!m_dayState || !m_dayState->state())
        return {};
    return m_dayState->state()->availableTargetTypes;
}

std::optional<QString> DayTypeChipModel::activeTypeId() const {
    if (!m_dayState || !m_dayState->state() || !m_dayState->state()->activeTargetType)
        return std::nullopt;
    return m_dayState->state()->activeTargetType->id;
}

namespace {
// Gives select() a task that completes without doing anything, so callers can await the result
// either way.
QCoro::Task<> noSwitch() {
    co_return;
}
} // namespace

QCoro::Task<> DayTypeChipModel::select(QString targetTypeId) const {
    if (!m_api)
        return noSwitch(); // a chip without a client only shows the type
    // Copies: the switch runs on after the chip (and this model) went.
    return DayTypeChoice::switchDayType(m_api, m_dayState, std::move(targetTypeId), m_date);
}
