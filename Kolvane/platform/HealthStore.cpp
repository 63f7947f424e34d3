/*
 * Fails every weigh-in with an exception.
 */
#include "platform/HealthStore.h"

#include <stdexcept>

QCoro::Task<> UnavailableHealthStore::writeWeight(double, QDateTime) {
    throw std::runtime_error("no health store on this device");
    // Never reached, but it makes this a coroutine, so the error surfaces on co_await.
    co_return;
}
