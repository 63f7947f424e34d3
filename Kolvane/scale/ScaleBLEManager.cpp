/*
 * Runs the scan for scales and turns raw advertisements into device lists and readings. The wish
 * to scan (m_wantsScan) is kept apart from the scan itself (m_isScanning), so a scan asked for
 * while Bluetooth is off starts when the radio reports poweredOn, and one that was cut off
 * resumes. Each advertisement goes through handleDiscovery(): it is matched to a driver, noted
 * among the nearby devices, listed as a scale if a driver claims it, and its service data is
 * parsed for readings. Both radio handlers insist on the main thread.
 */
#include "scale/ScaleBLEManager.h"

#include "platform/Clock.h"
#include "scale/MainThread.h"
#include "scale/ScaleDriver.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcScaleBLE, "com.kolvane.app.ScaleBLE")
}

QString ScaleBLEManager::stateText(BluetoothState state) {
    switch (state) {
    case BluetoothState::unknown:
        return QStringLiteral("unknown");
    case BluetoothState::unsupported:
        return QStringLiteral("unsupported");
    case BluetoothState::unauthorized:
        return QStringLiteral("unauthorized");
    case BluetoothState::poweredOff:
        return QStringLiteral("poweredOff");
    case BluetoothState::poweredOn:
        return QStringLiteral("poweredOn");
    }
    return QStringLiteral("unknown");
}

ScaleBLEManager::BluetoothState ScaleBLEManager::mapState(ScaleRadio::State state) {
    switch (state) {
    case ScaleRadio::State::unsupported:
        return BluetoothState::unsupported;
    case ScaleRadio::State::unauthorized:
        return BluetoothState::unauthorized;
    case ScaleRadio::State::poweredOff:
        return BluetoothState::poweredOff;
    case ScaleRadio::State::poweredOn:
        return BluetoothState::poweredOn;
    // A resetting radio counts as unknown: no scan can start until it reports poweredOn.
    case ScaleRadio::State::unknown:
    case ScaleRadio::State::resetting:
        break;
    }
    return BluetoothState::unknown;
}

ScaleBLEManager::ScaleBLEManager(ScaleDriverRegistry& registry, ScaleRadio& radio,
                                 const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_registry(registry)
    , m_radio(radio)
    , m_clock(clock) {
    // Connected before the first state is read, so a change right after construction isn't missed.
    connect(&radio, &ScaleRadio::stateChanged, this, &ScaleBLEManager::handleStateUpdate);
    connect(&radio, &ScaleRadio::advertised, this, &ScaleBLEManager::handleDiscovery);
    // The radio reports its state at once.
    handleStateUpdate();
}

void ScaleBLEManager::setState(BluetoothState state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void ScaleBLEManager::setScanning(bool scanning) {
    if (scanning == m_isScanning)
        return;
    m_isScanning = scanning;
}

void ScaleBLEManager::setWantsScan(bool wants) {
    if (wants == m_wantsScan)
        return;
    m_wantsScan = wants;
}

// Does nothing unless setWantsScan(true) came first, and nothing while a scan runs, so repeated
// poweredOn reports are harmless.
void ScaleBLEManager::startScan() {
    if (!m_wantsScan || m_isScanning)
        return;
    // The wish stays set on this path; handleStateUpdate() calls again once the radio is on.
    if (m_state != BluetoothState::poweredOn) {
        qCInfo(lcScaleBLE).noquote()
            << QStringLiteral("scan deferred until poweredOn (state=%1)").arg(stateText(m_state));
        return;
    }
    // Each scan starts with empty lists, also one resumed after a power loss, so devices that have
    // gone away don't linger.
    m_discovered.clear();
    m_nearby.clear();
    emit discoveredChanged();
    emit nearbyDevicesChanged();
    // Set before the radio starts: a state change raised inside that call comes back through
    // handleStateUpdate(), and setting the flag afterwards would overwrite its result.
    setScanning(true);
    m_radio.startScan();
    qCInfo(lcScaleBLE) << "scanning started";
}

void ScaleBLEManager::stopScan() {
    // Dropped even when no scan is running; otherwise a deferred scan would still start at the
    // next poweredOn.
    setWantsScan(false);
    if (!m_isScanning)
        return;
    m_radio.stopScan();
    setScanning(false);
    qCInfo(lcScaleBLE) << "scanning stopped";
}

// If Bluetooth goes off during a scan, only m_isScanning is cleared. The wish survives, so the
// next poweredOn passes the checks in startScan() and scans afresh.
void ScaleBLEManager::handleStateUpdate() {
    requireMainThread("ScaleBLEManager::handleStateUpdate");
    const BluetoothState state = mapState(m_radio.state());
    setState(state);
    qCInfo(lcScaleBLE).noquote() << QStringLiteral("central state → %1").arg(stateText(state));
    if (state == BluetoothState::poweredOn)
        startScan();
    else
        setScanning(false);
}

void ScaleBLEManager::handleDiscovery(const QUuid& peripheral,
                                      const std::optional<QString>& platformName,
                                      const ScaleAdvertisement& advertisement) {
    requireMainThread("ScaleBLEManager::handleDiscovery");
    // Matched on every advertisement, so a device not recognized at first can still become a scale
    // when a later one says more.
    const ScaleDriver* driver = m_registry.match(advertisement);
    const auto existingNearby =
        std::find_if(m_nearby.begin(), m_nearby.end(),
                     [&](const NearbyDevice& device) { return device.id == peripheral; });
    // A known device only gets its new signal strength, without a signal; its name and recognized
    // flag stay as first seen. Once nearbyCap is reached new devices aren't listed here, but they
    // still go on to the scale handling below.
    if (existingNearby != m_nearby.end()) {
        existingNearby->rssi = advertisement.rssi;
    } else if (m_nearby.size() < nearbyCap) {
        NearbyDevice device;
        device.id = peripheral;
        device.name =
            platformName.value_or(advertisement.localName.value_or(QStringLiteral("(unnamed)")));
        device.serviceUUIDs = advertisement.allServiceUUIDs().values();
        // Sorted so that the order doesn't depend on the container the UUIDs came from.
        std::sort(device.serviceUUIDs.begin(), device.serviceUUIDs.end());
        device.companyID = advertisement.companyID();
        device.rssi = advertisement.rssi;
        device.recognized = driver != nullptr;
        m_nearby.append(device);
        // Four hex digits, zero-padded: company 87 is logged as 0x0057.
        const QString company = device.companyID
                                    ? QString::asprintf("0x%04X", unsigned(*device.companyID))
                                    : QStringLiteral("—");
        // One arg() call fills all four places at once, so a "%2" inside an advertised name isn't
        // taken for a placeholder.
        qCInfo(lcScaleBLE).noquote()
            << QStringLiteral("advert: name=%1 uuids=%2 company=%3 recognized=%4")
                   .arg(device.name, device.serviceUUIDs.join(QLatin1Char(',')), company,
                        device.recognized ? QStringLiteral("true") : QStringLiteral("false"));
        emit nearbyDevicesChanged();
    }
    if (!driver)
        return;

    const auto existingScale =
        std::find_if(m_discovered.begin(), m_discovered.end(),
                     [&](const DiscoveredScale& scale) { return scale.id == peripheral; });
    if (existingScale != m_discovered.end()) {
        existingScale->rssi = advertisement.rssi;
    } else {
        DiscoveredScale scale;
        scale.id = peripheral;
        scale.driverID = driver->id();
        // The platform's name wins, then the advertised one, then the driver's own, so a nameless
        // scale still gets a usable label.
        scale.displayName =
            platformName.value_or(advertisement.localName.value_or(driver->displayName()));
        scale.rssi = advertisement.rssi;
        m_discovered.append(scale);
        qCInfo(lcScaleBLE).noquote()
            << QStringLiteral("discovered scale %1 (%2)")
                   .arg(driver->id(), peripheral.toString(QUuid::WithoutBraces).toUpper());
        emit discoveredChanged();
    }

    // Taken once, so all readings from one advertisement carry the same time.
    const QDateTime now = m_clock.now();
    for (auto it = advertisement.serviceData.constBegin();
         it != advertisement.serviceData.constEnd(); ++it) {
        const ScaleFrame frame{ScaleFrame::Origin::advertisement, it.key(), {}, it.value()};
        // An empty result means that the entry holds no reading, and the loop moves on. Repeated
        // advertisements are parsed again each time, so the receiver may get the same reading more
        // than once.
        if (const std::optional<ScaleReading> reading = driver->parse(frame, now)) {
            if (m_onReading)
                m_onReading({*reading, peripheral, driver->id()});
        }
    }
}
