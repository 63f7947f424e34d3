#pragma once

#include "platform/OwnedTask.h"
#include "scale/ScaleBLEManager.h"

#include <QObject>
#include <QSet>

#include <optional>

class ScaleBindingStore;
class ScaleDriver;
class ScaleDriverRegistry;
class ScaleSyncCoordinator;
class ScalesStore;

// The pairing screen's state: keeps the scale manager scanning while shown,
// holds the scale or device the user picked and the name typed for it, and
// adds the picked one: creates its record, binds the peripheral to it, then
// reports `added` and asks to be closed.
class ScalePairingModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        ScaleSyncCoordinator* coordinator;
        ScaleDriverRegistry* registry;
        ScalesStore* scales;
        ScaleBindingStore* bindings;
    };

    explicit ScalePairingModel(Services services, QObject* parent = nullptr);
    ~ScalePairingModel() override;

    ScaleBLEManager::BluetoothState radioState() const;
    const QList<ScaleBLEManager::DiscoveredScale>& discovered() const;
    // The nearby devices no driver recognised, in the manager's order.
    QList<ScaleBLEManager::NearbyDevice> otherDevices() const;

    // Texts of the rows.
    QString scaleSubtitle(const QString& driverID) const;
    static QString deviceDetail(const ScaleBLEManager::NearbyDevice& device);

    const std::optional<ScaleBLEManager::DiscoveredScale>& pending() const { return m_pending; }
    const std::optional<ScaleBLEManager::NearbyDevice>& forcePending() const {
        return m_forcePending;
    }
    bool namingOpen() const { return m_pending || m_forcePending; }
    QString label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    bool busy() const { return !m_adding.isEmpty(); }
    bool isAdding(const QUuid& peripheral) const { return m_adding.contains(peripheral); }

    void appeared();
    void left();
    void selectScale(const ScaleBLEManager::DiscoveredScale& scale);
    void selectDevice(const ScaleBLEManager::NearbyDevice& device);
    // The naming alert went away without "Add".
    void cancelNaming();
    void confirmAdd();
    // The add for `peripheral` ended (its scale is created and bound).
    void finishAdd(const QUuid& peripheral);

signals:
    // The radio state or one of the lists changed.
    void contentChanged();
    void namingChanged();
    void busyChanged();
    // After a scale was created and bound; then closeRequested.
    void added();
    void closeRequested();

private:
    void addScale(QUuid peripheral, const ScaleDriver* driver, QString name);

    Services m_services;
    std::optional<ScaleBLEManager::DiscoveredScale> m_pending;
    std::optional<ScaleBLEManager::NearbyDevice> m_forcePending;
    QString m_label;
    // Peripherals whose add is running: a second "Add" for one is ignored.
    QSet<QUuid> m_adding;
    bool m_shown = false;
};
