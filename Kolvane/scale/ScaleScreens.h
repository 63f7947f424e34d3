#pragma once

#include <QString>

#include <functional>
#include <memory>

class APIClient;
class Clock;
class DelayScheduler;
class RestMutationSignal;
class ScaleAutoPresentModel;
class ScaleBLEManager;
class ScaleBindingStore;
class ScaleDriverRegistry;
class ScaleEntryLinkModel;
class ScaleLocalStore;
class ScalePairingModel;
class ScaleRadio;
class ScaleSyncCoordinator;
class ScaleWeighInModel;
class ScalesSectionModel;
class ScalesStore;
class UserDefaults;

// The Bluetooth scales: builds the area's shared stores once over the
// services the composition root gives it (the driver registry with the
// body-composition scale driver, the scale manager over the chosen radio, the
// bindings, the device store, the scales store and the weigh-in coordinator)
// and makes the models of its screens.
class ScaleScreens {
public:
    struct Services {
        APIClient* api = nullptr;
        RestMutationSignal* mutations = nullptr;
        UserDefaults* defaults = nullptr;
        const Clock* clock = nullptr;
        DelayScheduler* scheduler = nullptr;
        std::unique_ptr<ScaleRadio> radio;
    };

    // "bluetooth" (the machine's adapter) or "simulated" (a scale that a
    // simulated person steps on shortly after scanning starts and then every
    // `stepOnEveryMs`, timed by `scheduler`).
    static std::unique_ptr<ScaleRadio> makeRadio(const QString& kind, DelayScheduler& scheduler,
                                                 qint64 stepOnEveryMs);

    explicit ScaleScreens(Services services);
    ~ScaleScreens();
    ScaleScreens(const ScaleScreens&) = delete;
    ScaleScreens& operator=(const ScaleScreens&) = delete;

    ScaleRadio& radio() const { return *m_radio; }
    ScaleDriverRegistry& registry() const { return *m_registry; }
    ScaleBLEManager& manager() const { return *m_manager; }
    ScaleBindingStore& bindings() const { return *m_bindings; }
    ScaleLocalStore& local() const { return *m_local; }
    ScalesStore& scales() const { return *m_scales; }
    ScaleSyncCoordinator& coordinator() const { return *m_coordinator; }

    // Sign-out: the bindings, the scales list and the live weigh-in of the
    // account that signed out are forgotten, and work still under way for it
    // changes nothing of the next account's.
    void forgetAccount();

    std::unique_ptr<ScalePairingModel> makePairing() const;
    std::unique_ptr<ScalesSectionModel> makeSection() const;
    std::unique_ptr<ScaleWeighInModel> makeWeighIn() const;
    std::unique_ptr<ScaleAutoPresentModel> makeAutoPresent() const;
    std::unique_ptr<ScaleEntryLinkModel>
    makeEntryLink(std::function<void(double)> onWeightSaved) const;

private:
    DelayScheduler* m_scheduler;
    std::unique_ptr<ScaleRadio> m_radio;
    std::unique_ptr<ScaleDriverRegistry> m_registry;
    std::unique_ptr<ScaleBLEManager> m_manager;
    std::unique_ptr<ScaleBindingStore> m_bindings;
    std::unique_ptr<ScaleLocalStore> m_local;
    std::unique_ptr<ScalesStore> m_scales;
    std::unique_ptr<ScaleSyncCoordinator> m_coordinator;
};
