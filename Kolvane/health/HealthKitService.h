#pragma once

#include "platform/HealthStore.h"

#include <QObject>
#include <qcoro/qcorotask.h>

// The app's one gate to the device's health store: the access status it last
// read, and the operations the weight screens need. Over the unavailable
// store the status stays `unavailable` and every write fails.
class HealthKitService : public QObject {
    Q_OBJECT

public:
    explicit HealthKitService(HealthStore* store, QObject* parent = nullptr);

    HealthShareStatus shareStatus() const { return m_shareStatus; }
    bool isHealthAvailable() const { return m_store->isAvailable(); }
    // Reads the status again; notifies only on a change.
    void refreshShareStatus();
    QCoro::Task<> requestWeightAccess();
    // Throws when the weigh-in was not written.
    QCoro::Task<> writeWeightSample(double kg, QDateTime at);

signals:
    void shareStatusChanged();

private:
    HealthStore* m_store;
    HealthShareStatus m_shareStatus = HealthShareStatus::unavailable;
};
