/*
 * Splits the work between two objects it does not own: storing a state does not feed its foods, so
 * the caller must also call absorbPlanFoods for that.
 */
#include "cache/LocalDayStateCache.h"

#include "cache/LocalCache.h"
#include "cache/LocalFoodCache.h"

LocalDayStateCache::LocalDayStateCache(LocalCache* cache, LocalFoodCache* foods)
    : m_cache(cache)
    , m_foods(foods) {}

std::optional<DayState> LocalDayStateCache::dayState(const QString& dayKey) {
    return m_cache->dayState(dayKey);
}

void LocalDayStateCache::upsertDayState(const DayState& state, const QString& dayKey) {
    m_cache->upsertDayState(state, dayKey);
}

void LocalDayStateCache::absorbPlanFoods(const DayState& state, const QString& dayKey) {
    m_foods->absorbPlanFoods(state, dayKey);
}
