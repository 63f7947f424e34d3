#pragma once

#include "scale/ScaleRadio.h"
#include "scale/ScaleTypes.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class Clock;
class ScaleDriverRegistry;

// The only piece that talks to the radio: scans for advertisements (never
// connecting), keeps the devices heard nearby (at most 40) and the recognised
// scales for the screens, and turns the frames of recognised scales into
// readings for one listener. GUI thread only.
class ScaleBLEManager : public QObject {
    Q_OBJECT

public:
    enum class BluetoothState {
        unknown,
        unsupported,
        unauthorized,
        poweredOff,
        poweredOn
    };
    static QString stateText(BluetoothState state);
    static BluetoothState mapState(ScaleRadio::State state);

    struct NearbyDevice {
        QUuid id;
        QString name;
        QStringList serviceUUIDs; // sorted
        std::optional<quint16> companyID;
        int rssi = 0;
        bool recognized = false;
        friend bool operator==(const NearbyDevice&, const NearbyDevice&) = default;
    };

    struct DiscoveredScale {
        QUuid id;
        QString driverID;
        QString displayName;
        int rssi = 0;
        friend bool operator==(const DiscoveredScale&, const DiscoveredScale&) = default;
    };

    struct ScaleReadingEvent {
        ScaleReading reading;
        QUuid peripheralID;
        QString driverID;
        friend bool operator==(const ScaleReadingEvent&, const ScaleReadingEvent&) = default;
    };

    static constexpr int nearbyCap = 40;

    ScaleBLEManager(ScaleDriverRegistry& registry, ScaleRadio& radio, const Clock& clock,
                    QObject* parent = nullptr);

    BluetoothState state() const { return m_state; }
    bool isScanning() const { return m_isScanning; }
    bool wantsScan() const { return m_wantsScan; }
    const QList<DiscoveredScale>& discovered() const { return m_discovered; }
    const QList<NearbyDevice>& nearbyDevices() const { return m_nearby; }

    void setWantsScan(bool wants);
    void startScan();
    void stopScan();
    void setOnReading(std::function<void(const ScaleReadingEvent&)> listener) {
        m_onReading = std::move(listener);
    }

    // The radio's callbacks; public so that a radio can be driven directly.
    void handleStateUpdate();
    void handleDiscovery(const QUuid& peripheral, const std::optional<QString>& platformName,
                         const ScaleAdvertisement& advertisement);

signals:
    void stateChanged();
    // Entries were added or the list was emptied.
    void discoveredChanged();
    void nearbyDevicesChanged();
    // Only the signal strength of one entry moved.

private:
    void setState(BluetoothState state);
    void setScanning(bool scanning);

    ScaleDriverRegistry& m_registry;
    ScaleRadio& m_radio;
    const Clock& m_clock;
    BluetoothState m_state = BluetoothState::unknown;
    bool m_isScanning = false;
    bool m_wantsScan = false;
    QList<DiscoveredScale> m_discovered;
    QList<NearbyDevice> m_nearby;
    std::function<void(const ScaleReadingEvent&)> m_onReading;
};
