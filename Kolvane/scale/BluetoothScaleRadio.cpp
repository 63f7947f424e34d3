/*
 * Turns Qt's Bluetooth discovery into the advertisements and adapter states the scale code works
 * with. reachAdapter() creates the Qt objects once, either from the event loop or from the first
 * startScan(), and wires their signals. Each low-energy device found or updated is then converted
 * and emitted as advertised(), while adapter changes and errors end in setState(). A null `d`
 * means that the adapter hasn't been reached yet. Leaving poweredOn stops discovery, and the radio
 * doesn't resume it by itself: a new startScan() is needed.
 */
#include "scale/BluetoothScaleRadio.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QLoggingCategory>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(lcScaleBLE, "com.kolvane.app.ScaleBLE")

// The namespace of the name-based peripheral identifiers.
const QUuid peripheralNamespace(QStringLiteral("7B0E2C9A-3F51-4C7E-9D1A-52C4E8A61F30"));
} // namespace

ScaleAdvertisement scaleAdvertisement(const QBluetoothDeviceInfo& info) {
    ScaleAdvertisement ad;
    QString name = info.name();
    // An empty name stays unset, so that a reader's fallback name applies instead of a blank one.
    if (!name.isEmpty())
        ad.localName = std::move(name);
    const QList<QBluetoothUuid> uuids = info.serviceUuids();
    ad.serviceUUIDs.reserve(uuids.size());
    for (const QBluetoothUuid& uuid : uuids)
        ad.serviceUUIDs.append(scaleUuidText(uuid));
    // Most devices advertise no service data; an empty hash is not walked.
    const QMultiHash<QBluetoothUuid, QByteArray> serviceData = info.serviceData();
    if (!serviceData.isEmpty()) {
        for (auto it = serviceData.constBegin(); it != serviceData.constEnd(); ++it)
            ad.serviceData.insert(scaleUuidText(it.key()), it.value());
    }
    const QMultiHash<quint16, QByteArray> manufacturer = info.manufacturerData();
    if (!manufacturer.isEmpty()) {
        const auto it = manufacturer.constBegin();
        // The key's low byte goes first: company 0x0157 with a 3-byte payload gives 5 bytes, 57 01
        // and then the payload. The buffer starts uninitialized, but the two assignments and the
        // copy fill all of it.
        QByteArray bytes(it.value().size() + 2, Qt::Uninitialized);
        bytes[0] = char(it.key() & 0xFF);
        bytes[1] = char(it.key() >> 8);
        std::copy(it.value().cbegin(), it.value().cend(), bytes.begin() + 2);
        ad.manufacturerData = std::move(bytes);
    }
    ad.rssi = info.rssi();
    return ad;
}

// The view points into m_name, which is set once and then kept, so it stays valid as long as this
// object does.
QStringView BluetoothAdvertisementSigns::localName() const {
    if (!m_name)
        m_name = m_info.name();
    return *m_name;
}

bool BluetoothAdvertisementSigns::hasService(quint16 uuid) const {
    // The 16-bit number is widened to its full Bluetooth UUID, the form in which the lists hold
    // it.
    const QBluetoothUuid wanted(uuid);
    if (!m_serviceUuids)
        m_serviceUuids = m_info.serviceUuids();
    if (m_serviceUuids->contains(wanted))
        return true;
    // A device may name a service only as the key of its service data. That table is fetched only
    // when the plain list has no match.
    if (!m_serviceData)
        m_serviceData = m_info.serviceData();
    return m_serviceData->contains(wanted);
}

bool BluetoothAdvertisementSigns::fromCompany(quint16 companyID) const {
    // The advertisement's company is the first entry's, as scaleAdvertisement
    // puts it in front of the bytes. With one entry (the usual case) a lookup
    // says the same without walking the table.
    const QMultiHash<quint16, QByteArray> manufacturer = m_info.manufacturerData();
    if (manufacturer.size() == 1)
        return manufacturer.contains(companyID);
    return !manufacturer.isEmpty() && manufacturer.constBegin().key() == companyID;
}

QUuid scalePeripheralId(const QBluetoothDeviceInfo& info) {
    if (!info.deviceUuid().isNull())
        return info.deviceUuid();
    // The same address always gives the same identifier. Upper-casing keeps the spelling of the
    // address from mattering; changing that or the namespace would give every such device a new
    // identifier.
    return QUuid::createUuidV5(peripheralNamespace, info.address().toString().toUpper());
}

struct BluetoothScaleRadio::Private {
    QBluetoothLocalDevice local;
    QBluetoothDeviceDiscoveryAgent agent;
};

// The timer is bound to this object, so a radio destroyed before the event loop runs never touches
// the adapter.
BluetoothScaleRadio::BluetoothScaleRadio(QObject* parent)
    : ScaleRadio(parent) {
    // Reaching the adapter asks the system bus and the Bluetooth service:
    // it waits for the event loop (at start-up, for the first screen to be
    // up), or for the first scan.
    QTimer::singleShot(0, this, &BluetoothScaleRadio::reachAdapter);
}

void BluetoothScaleRadio::reachAdapter() {
    // The start-up timer and startScan() both come here; whichever is second finds the work done.
    if (d)
        return;
    // Set before anything can emit: refreshState() below may raise stateChanged, and a listener
    // that answers with startScan() comes back here and must find `d` in place.
    d = std::make_unique<Private>();
    // Zero means no time limit; otherwise discovery would end by itself after a while.
    d->agent.setLowEnergyDiscoveryTimeout(0);
    const auto report = [this](const QBluetoothDeviceInfo& info) {
        // A mask test, so devices that speak both classic and low-energy Bluetooth pass as well.
        if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
            return;
        emit advertised(scalePeripheralId(info), std::nullopt, scaleAdvertisement(info));
    };
    connect(&d->agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, report);
    // Later advertisements of a known device arrive as updates. Without this connection its signal
    // strength and service data would stay as first seen.
    connect(
        &d->agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
        [report](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { report(info); });
    connect(&d->agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
            [this](QBluetoothDeviceDiscoveryAgent::Error error) {
                qCWarning(lcScaleBLE).noquote() << "discovery failed:" << d->agent.errorString();
                if (error == QBluetoothDeviceDiscoveryAgent::MissingPermissionsError)
                    setState(State::unauthorized);
                else if (error == QBluetoothDeviceDiscoveryAgent::PoweredOffError)
                    setState(State::poweredOff);
                else
                    refreshState();
            });
    connect(&d->local, &QBluetoothLocalDevice::hostModeStateChanged, this,
            &BluetoothScaleRadio::refreshState);
    connect(&d->local, &QBluetoothLocalDevice::errorOccurred, this,
            [this](QBluetoothLocalDevice::Error error) {
                if (error == QBluetoothLocalDevice::MissingPermissionsError)
                    setState(State::unauthorized);
            });
    // Replaces the initial unknown state with what the adapter says now.
    refreshState();
}

BluetoothScaleRadio::~BluetoothScaleRadio() {
    if (d)
        d->agent.stop();
}

// Needs `d`. Validity is asked first, because a missing adapter has no meaningful host mode. The
// unauthorized state comes only from the error handlers.
void BluetoothScaleRadio::refreshState() {
    if (!d->local.isValid())
        setState(State::unsupported);
    else if (d->local.hostMode() == QBluetoothLocalDevice::HostPoweredOff)
        setState(State::poweredOff);
    else
        setState(State::poweredOn);
}

void BluetoothScaleRadio::setState(State state) {
    if (state == m_state)
        return;
    // Stored before the signal, since listeners read state() from their handler.
    m_state = state;
    if (state != State::poweredOn)
        d->agent.stop();
    emit stateChanged();
}

void BluetoothScaleRadio::startScan() {
    reachAdapter();
    // reachAdapter() may already have led a listener to start the scan, so an active agent is left
    // running.
    if (!d->agent.isActive())
        d->agent.start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void BluetoothScaleRadio::stopScan() {
    // With no adapter reached there is no scan to stop, and it isn't reached just for this.
    if (d)
        d->agent.stop();
}
