#pragma once

#include <QDateTime>
#include <qcoro/qcorotask.h>

// The device's store of health data, as far as the app uses it: whether it
// exists, the app's access to weight data, and writing one weigh-in. Linux
// has no such store; UnavailableHealthStore says so for the life of the
// process.
enum class HealthShareStatus {
    unavailable,
    notDetermined,
    authorized,
    denied,
};

class HealthStore {
public:
    virtual ~HealthStore() = default;
    virtual bool isAvailable() const = 0;
    virtual HealthShareStatus weightShareStatus() const = 0;
    // Asks the user for access to weight data; ends once they answered.
    virtual QCoro::Task<> requestWeightAccess() = 0;
    // Throws when the weigh-in could not be written.
    virtual QCoro::Task<> writeWeight(double kg, QDateTime at) = 0;
};

class UnavailableHealthStore final : public HealthStore {
public:
    bool isAvailable() const override { return false; }
    HealthShareStatus weightShareStatus() const override { return HealthShareStatus::unavailable; }
    QCoro::Task<> requestWeightAccess() override { co_return; }
    QCoro::Task<> writeWeight(double kg, QDateTime at) override;
};
