/*
 * Forwards calls to the health store and caches the share status, signalling only when it differs
 * from the last one read.
 */
#include "health/HealthKitService.h"

HealthKitService::HealthKitService(HealthStore* store, QObject* parent)
    : QObject(parent)
    , m_store(store) {}

void HealthKitService::refreshShareStatus() {
    const HealthShareStatus status = m_store->weightShareStatus();
    if (status == m_shareStatus)
        return;
    m_shareStatus = status;
    emit shareStatusChanged();
}

QCoro::Task<> HealthKitService::requestWeightAccess() {
    co_await m_store->requestWeightAccess();
    // Reached only if the request did not throw; the user's answer may have changed the status.
    refreshShareStatus();
}

QCoro::Task<> HealthKitService::writeWeightSample(double kg, QDateTime at) {
    co_await m_store->writeWeight(kg, std::move(at));
}
