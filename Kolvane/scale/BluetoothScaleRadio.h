#pragma once

#include "scale/ScaleRadio.h"

#include <QBluetoothUuid>
#include <QList>
#include <QMultiHash>

#include <memory>
#include <optional>

class QBluetoothDeviceInfo;

// The advertisement a discovered device made, as the scale code reads it:
// service UUIDs in their short text form, the service data keyed likewise,
// the manufacturer data with its company identifier put back in front
// (little-endian), and the advertised name.
ScaleAdvertisement scaleAdvertisement(const QBluetoothDeviceInfo& info);

// The signs of a discovered device's advertisement, read from its
// description as a driver asks for them. Holds a reference to `info`.
class BluetoothAdvertisementSigns final : public ScaleAdvertisementSigns {
public:
    explicit BluetoothAdvertisementSigns(const QBluetoothDeviceInfo& info)
        : m_info(info) {}
    QStringView localName() const override;
    bool hasService(quint16 uuid) const override;
    bool fromCompany(quint16 companyID) const override;

private:
    const QBluetoothDeviceInfo& m_info;
    // Taken on first use: the description hands out copies.
    mutable std::optional<QString> m_name;
    mutable std::optional<QList<QBluetoothUuid>> m_serviceUuids;
    mutable std::optional<QMultiHash<QBluetoothUuid, QByteArray>> m_serviceData;
};

// The peripheral identifier of a device: BlueZ gives a MAC address, which
// becomes a stable name-based UUID; a platform UUID is used as it is.
QUuid scalePeripheralId(const QBluetoothDeviceInfo& info);

// The machine's Bluetooth adapter through BlueZ: low-energy discovery that
// runs until stopped, reporting every advertisement it gets. Its state is
// unknown until it has reached the adapter, which it does once the event
// loop runs, or at once for a scan.
class BluetoothScaleRadio final : public ScaleRadio {
    Q_OBJECT

public:
    explicit BluetoothScaleRadio(QObject* parent = nullptr);
    ~BluetoothScaleRadio() override;

    State state() const override { return m_state; }
    void startScan() override;
    void stopScan() override;

private:
    void reachAdapter();
    void refreshState();
    void setState(State state);

    struct Private;
    std::unique_ptr<Private> d;
    State m_state = State::unknown;
};
