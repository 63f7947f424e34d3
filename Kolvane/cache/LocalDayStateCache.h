#pragma once

#include "day/DayStateCache.h"

class LocalCache;
class LocalFoodCache;

// The day store's cache on the device: day states in the local cache's store,
// and every state's plan foods fed to the remembered foods.
class LocalDayStateCache : public DayStateCache {
public:
    LocalDayStateCache(LocalCache* cache, LocalFoodCache* foods);

    std::optional<DayState> dayState(const QString& dayKey) override;
    void upsertDayState(const DayState& state, const QString& dayKey) override;
    void absorbPlanFoods(const DayState& state, const QString& dayKey) override;

private:
    LocalCache* m_cache;
    LocalFoodCache* m_foods;
};
