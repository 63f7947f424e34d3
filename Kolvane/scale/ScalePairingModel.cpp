/*
 * Takes the pairing screen from scanning to a bound scale. appeared starts the scan, a pick opens
 * naming with a proposed label, and confirmAdd finds the driver and passes on to addScale. The
 * coroutine runAdd then creates the record, binds the peripheral and calls finishAdd if the model
 * still exists. At most one pick is held at a time, a recognised scale or another device. The
 * services are plain pointers and must outlive the model.
 */
#include "scale/ScalePairingModel.h"

#include "scale/ScaleBindingStore.h"
#include "scale/ScaleDriver.h"
#include "scale/ScaleSyncCoordinator.h"
#include "scale/ScalesStore.h"

#include <QPointer>

ScalePairingModel::ScalePairingModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(services) {
    ScaleBLEManager* manager = &m_services.coordinator->manager();
    // The three signals have the same type, so one loop can connect them. The lists are read from
    // the manager on demand, so forwarding the change is enough.
    for (auto signal : {&ScaleBLEManager::stateChanged, &ScaleBLEManager::discoveredChanged,
                        &ScaleBLEManager::nearbyDevicesChanged})
        connect(manager, signal, this, &ScalePairingModel::contentChanged);
}

ScalePairingModel::~ScalePairingModel() {
    // A model destroyed while shown would otherwise leave the coordinator's presenting suppressed.
    if (m_shown)
        left();
}

ScaleBLEManager::BluetoothState ScalePairingModel::radioState() const {
    return m_services.coordinator->manager().state();
}

const QList<ScaleBLEManager::DiscoveredScale>& ScalePairingModel::discovered() const {
    return m_services.coordinator->manager().discovered();
}

QList<ScaleBLEManager::NearbyDevice> ScalePairingModel::otherDevices() const {
    QList<ScaleBLEManager::NearbyDevice> others;
    for (const auto& device : m_services.coordinator->manager().nearbyDevices()) {
        if (!device.recognized)
            others.append(device);
    }
    return others;
}

QString ScalePairingModel::scaleSubtitle(const QString& driverID) const {
    const ScaleDriver* driver = m_services.registry->driver(driverID);
    // A driver that is not registered is shown by its id.
    return driver ? driver->displayName() : driverID;
}

QString ScalePairingModel::deviceDetail(const ScaleBLEManager::NearbyDevice& device) {
    QStringList parts;
    parts << (device.serviceUUIDs.isEmpty() ? QStringLiteral("no services")
                                            : device.serviceUUIDs.join(QStringLiteral(", ")));
    if (device.companyID)
        parts << QString::asprintf("0x%04X", unsigned(*device.companyID));
    return parts.join(QStringLiteral(" · "));
}

void ScalePairingModel::appeared() {
    m_shown = true;
    m_services.coordinator->setAutoPresentSuppressed(true);
    m_services.coordinator->manager().setWantsScan(true);
    m_services.coordinator->manager().startScan();
}

void ScalePairingModel::left() {
    // The destructor may follow a normal close, and the closing steps must run only once for each
    // appearance.
    if (!m_shown)
        return;
    m_shown = false;
    m_services.coordinator->dismissSession();
    m_services.coordinator->setAutoPresentSuppressed(false);
    // With a scale bound the coordinator is started; with none, the scan has no further use and
    // stops.
    if (!m_services.bindings->isEmpty())
        m_services.coordinator->start();
    else
        m_services.coordinator->manager().stopScan();
}

void ScalePairingModel::selectScale(const ScaleBLEManager::DiscoveredScale& scale) {
    m_forcePending.reset();
    m_pending = scale;
    m_label = scaleSubtitle(scale.driverID);
    emit namingChanged();
}

void ScalePairingModel::selectDevice(const ScaleBLEManager::NearbyDevice& device) {
    m_pending.reset();
    m_forcePending = device;
    // The placeholder for a nameless device is not offered as a label.
    m_label = device.name == QLatin1String("(unnamed)") ? tr("My scale") : device.name;
    emit namingChanged();
}

void ScalePairingModel::cancelNaming() {
    // addScale has already cleared the picks when the alert closes after "Add", so that close
    // emits no second signal.
    if (!namingOpen())
        return;
    m_pending.reset();
    m_forcePending.reset();
    emit namingChanged();
}

void ScalePairingModel::confirmAdd() {
    if (m_pending) {
        if (const ScaleDriver* driver = m_services.registry->driver(m_pending->driverID)) {
            addScale(m_pending->id, driver, m_label.trimmed());
            return;
        }
    }
    if (m_forcePending) {
        // An unrecognised device brings no driver id, so the user's choice is taken as this one
        // model.
        const ScaleDriver* driver =
            m_services.registry->driver(QString::fromLatin1(XiaomiMibfsDriver::driverId));
        if (driver) {
            addScale(m_forcePending->id, driver, m_label.trimmed());
            return;
        }
    }
    // Reached when nothing is picked or the driver is not registered: naming closes and no scale
    // is added.
    cancelNaming();
}

namespace {

// Not tied to the screen: closing the sheet while it runs still creates the
// scale and binds it; the screen hears of it only while it is there.
QCoro::Task<> runAdd(ScalesStore* scales, ScaleBindingStore* bindings,
                     QPointer<ScalePairingModel> model, QUuid peripheral, const ScaleDriver* driver,
                     QString label) {
    try {
        // Noted before the co_await, since the account can change while the task is suspended.
        const quint64 account = scales->account();
        const UserScale scale =
            co_await QCoro::Task<UserScale>(scales->createScale(*driver, label));
        // A sign-out meanwhile: the scale is not the signed-in account's.
        if (scales->account() == account)
            bindings->bind(scale.id, peripheral);
    } catch (const std::exception&) {
        // The store went with the app; nothing is left to bind.
    }
    // The QPointer is null once the model is destroyed.
    if (model)
        model->finishAdd(peripheral);
}

} // namespace

void ScalePairingModel::addScale(QUuid peripheral, const ScaleDriver* driver, QString name) {
    // The arguments are taken by value because callers pass the id out of the very pick that is
    // cleared here; a reference would dangle.
    m_pending.reset();
    m_forcePending.reset();
    emit namingChanged();
    if (m_adding.contains(peripheral))
        return; // an add for this peripheral is running: no second scale for it
    // Must come before runAdd, which runs at once up to its first suspension. If it finished
    // without suspending, finishAdd would remove the entry first and a later insert would leave
    // the peripheral busy for good.
    m_adding.insert(peripheral);
    emit busyChanged();
    const QString label = name.isEmpty() ? driver->displayName() : name;
    runAdd(m_services.scales, m_services.bindings, this, peripheral, driver, label);
}

void ScalePairingModel::finishAdd(const QUuid& peripheral) {
    emit added();
    emit closeRequested();
    // Removed only after both signals, so directly connected handlers still see busy() as true.
    m_adding.remove(peripheral);
    emit busyChanged();
}
