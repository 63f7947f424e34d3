#pragma once

#include <QDateTime>
#include <QObject>
#include <qcoro/qcorotask.h>

class HealthKitService;
class UserDefaults;

// The user's switch for syncing weight with the device's health store, kept
// in the user defaults, and the sync itself: an import the shell starts and
// the export of a weigh-in logged in the app. Without a health store the
// switch can only go off, and the import and export end at once.
class HealthWeightSyncStore : public QObject {
    Q_OBJECT

public:
    static const QString enabledKey; // "healthkit.weight.sync.enabled.v1"
    static const QString anchorKey;  // "healthkit.weight.anchor.v1"
    static constexpr double minKg = 30;
    static constexpr double maxKg = 200;
    static constexpr int backfillDays = 90;
    static constexpr int maxSamplesPerSync = 90;

    HealthWeightSyncStore(HealthKitService* service, UserDefaults* defaults,
                          QObject* parent = nullptr);

    HealthKitService* service() const { return m_service; }
    bool isEnabled() const { return m_isEnabled; }
    bool isSyncing() const { return m_isSyncing; }
    // Counts finished imports; the shell reloads the shown day on a change.
    int importedTick() const { return m_importedTick; }

    // Whether the sync is on now: false while the health store is missing or
    // refuses access; nothing is written then.
    QCoro::Task<bool> enable();
    // Off: stores false and forgets the import's position.
    void disable();
    // The import, when switched on and the store is there.
    QCoro::Task<> syncIfEnabled();
    // Writes a weigh-in logged in the app for `at`, when switched on.
    QCoro::Task<> exportLoggedWeight(double kg, QDateTime at);

signals:
    void isEnabledChanged(bool enabled);
    void importedTickChanged(int tick);

private:
    HealthKitService* m_service;
    UserDefaults* m_defaults;
    bool m_isEnabled = false;
    bool m_isSyncing = false;
    int m_importedTick = 0;
};
