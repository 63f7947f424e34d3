/*
 * Writes one weight sample to the health service, asking for write access first when it is not yet
 * granted. push ends with either m_pushed set or an error text, and canPush follows from those
 * flags.
 */
#include "health/WeightHealthPushModel.h"

#include "health/HealthKitService.h"

WeightHealthPushModel::WeightHealthPushModel(HealthKitService* service, double weightKg,
                                             QDateTime initialDate, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_weightKg(weightKg)
    , m_date(std::move(initialDate)) {}

void WeightHealthPushModel::setDate(const QDateTime& date) {
    if (date == m_date)
        return;
    m_date = date;
    emit changed();
}

bool WeightHealthPushModel::isHealthAvailable() const {
    return m_service->isHealthAvailable();
}

OwnedTask WeightHealthPushModel::push() {
    if (m_busy)
        co_return;
    m_busy = true;
    m_errorText.reset();
    emit changed();
    // Refreshed before it is read, because the user can change the permission in the system
    // settings while the app runs.
    m_service->refreshShareStatus();
    if (m_service->shareStatus() != HealthShareStatus::authorized)
        co_await m_service->requestWeightAccess();
    // Read again after the request, since the user may have declined.
    if (m_service->shareStatus() != HealthShareStatus::authorized) {
        m_errorText = tr("Allow Kolvane to write weight in the Health app, then try again.");
        m_busy = false;
        emit changed();
        co_return;
    }
    bool failed = false;
    try {
        co_await m_service->writeWeightSample(m_weightKg, m_date);
    } catch (const std::exception&) {
        failed = true;
    }
    // After a failed write m_pushed stays false, so canPush allows another try.
    if (failed)
        m_errorText = tr("Couldn't write to Apple Health. Try again.");
    else
        m_pushed = true;
    m_busy = false;
    emit changed();
}
