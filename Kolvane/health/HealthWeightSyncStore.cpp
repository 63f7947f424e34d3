/*
 * Keeps an on/off flag in memory and in the user defaults, and lets the import and the export past
 * their first check only when the flag is on and the health service is available. The flag is read
 * once, at construction; a key never stored counts as off.
 */
#include "health/HealthWeightSyncStore.h"

#include "health/HealthKitService.h"
#include "platform/UserDefaults.h"

const QString HealthWeightSyncStore::enabledKey =
    QStringLiteral("healthkit.weight.sync.enabled.v1");
const QString HealthWeightSyncStore::anchorKey = QStringLiteral("healthkit.weight.anchor.v1");

HealthWeightSyncStore::HealthWeightSyncStore(HealthKitService* service, UserDefaults* defaults,
                                             QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_defaults(defaults)
    , m_isEnabled(defaults->boolValue(enabledKey).value_or(false)) {}

QCoro::Task<bool> HealthWeightSyncStore::enable() {
    // Reading and writing the store's samples is for a platform that has
    // one; here access can never be granted.
    if (!m_service->isHealthAvailable())
        co_return false;
    co_await m_service->requestWeightAccess();
    co_return false;
}

// The signal goes out only on a real switch from on to off, while the stored values are reset on
// every call, so repeating it is harmless.
void HealthWeightSyncStore::disable() {
    if (m_isEnabled) {
        m_isEnabled = false;
        emit isEnabledChanged(false);
    }
    m_defaults->setBool(enabledKey, false);
    m_defaults->remove(anchorKey);
}

QCoro::Task<> HealthWeightSyncStore::syncIfEnabled() {
    // Runs before the check, so the share status is refreshed even with the switch off.
    m_service->refreshShareStatus();
    if (!m_isEnabled || !m_service->isHealthAvailable())
        co_return;
    co_return;
}

QCoro::Task<> HealthWeightSyncStore::exportLoggedWeight(double, QDateTime) {
    if (!m_isEnabled || !m_service->isHealthAvailable())
        co_return;
    co_return;
}
