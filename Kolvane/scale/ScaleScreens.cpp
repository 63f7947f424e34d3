/*
 * Wires the scale area together and hands out the models of its screens. The constructor builds
 * from the bottom up: radio and driver registry, then manager and stores, then the coordinator,
 * since later objects take references or pointers to earlier ones. Teardown starts from the other
 * end. The models work on these shared objects, so this one must outlive them.
 */
#include "scale/ScaleScreens.h"

#include "scale/BluetoothScaleRadio.h"
#include "scale/ScaleAutoPresentModel.h"
#include "scale/ScaleBLEManager.h"
#include "scale/ScaleBindingStore.h"
#include "scale/ScaleDriver.h"
#include "scale/ScaleEntryLinkModel.h"
#include "scale/ScaleLocalStore.h"
#include "scale/ScalePairingModel.h"
#include "scale/ScaleSyncCoordinator.h"
#include "scale/ScaleWeighInModel.h"
#include "scale/ScalesSectionModel.h"
#include "scale/ScalesStore.h"
#include "scale/SimulatedScaleRadio.h"

std::unique_ptr<ScaleRadio> ScaleScreens::makeRadio(const QString& kind, DelayScheduler& scheduler,
                                                    qint64 stepOnEveryMs) {
    // Any kind other than this exact text, an empty or misspelt one included, falls through to the
    // real adapter, where the scheduler and interval go unused.
    if (kind == QLatin1String("simulated"))
        return std::make_unique<SimulatedScaleRadio>(scheduler, stepOnEveryMs);
    return std::make_unique<BluetoothScaleRadio>();
}

// The services come by value because the radio is moved out of them; the plain pointers stay
// usable afterwards. Radio, clock, defaults and api are dereferenced here, so they must not be
// null.
ScaleScreens::ScaleScreens(Services services)
    : m_scheduler(services.scheduler)
    , m_radio(std::move(services.radio))
    , m_registry(std::make_unique<ScaleDriverRegistry>()) {
    // Recognition depends on the driver being there before the manager hears
    // anything.
    m_registry->registerDriver(std::make_shared<XiaomiMibfsDriver>());
    m_manager = std::make_unique<ScaleBLEManager>(*m_registry, *m_radio, *services.clock);
    m_bindings = std::make_unique<ScaleBindingStore>(*services.defaults);
    m_local = std::make_unique<ScaleLocalStore>(*services.defaults);
    m_scales = std::make_unique<ScalesStore>(*services.api, *m_bindings, *m_local);
    m_coordinator = std::make_unique<ScaleSyncCoordinator>(ScaleSyncCoordinator::Services{
        m_manager.get(), m_bindings.get(), m_local.get(), m_scales.get(), services.api,
        services.mutations, services.clock, services.scheduler});
}

ScaleScreens::~ScaleScreens() {
    // The coordinator's destructor still calls the manager to drop its reading callback, so it has
    // to go first.
    m_coordinator.reset();
    m_manager.reset();
}

void ScaleScreens::forgetAccount() {
    // Goes first so that an upload pass under way is marked as outdated before the stores are
    // cleared.
    m_coordinator->forgetAccount();
    m_scales->forgetAccount();
    m_bindings->wipeAll();
    m_local->removeSetAside();
}

std::unique_ptr<ScalePairingModel> ScaleScreens::makePairing() const {
    auto pairing = std::make_unique<ScalePairingModel>(ScalePairingModel::Services{
        m_coordinator.get(), m_registry.get(), m_scales.get(), m_bindings.get()});
    // The simulated person tries the scale just added.
    if (auto* simulated = qobject_cast<SimulatedScaleRadio*>(m_radio.get()))
        QObject::connect(pairing.get(), &ScalePairingModel::added, simulated,
                         &SimulatedScaleRadio::stepOnSoon);
    return pairing;
}

std::unique_ptr<ScalesSectionModel> ScaleScreens::makeSection() const {
    return std::make_unique<ScalesSectionModel>(*m_scales, [this] { return makePairing(); });
}

std::unique_ptr<ScaleWeighInModel> ScaleScreens::makeWeighIn() const {
    return std::make_unique<ScaleWeighInModel>(*m_coordinator, *m_scheduler);
}

std::unique_ptr<ScaleAutoPresentModel> ScaleScreens::makeAutoPresent() const {
    return std::make_unique<ScaleAutoPresentModel>(*m_coordinator);
}

std::unique_ptr<ScaleEntryLinkModel>
ScaleScreens::makeEntryLink(std::function<void(double)> onWeightSaved) const {
    // Both makers capture this object's address, so they must not be called once it is gone.
    return std::make_unique<ScaleEntryLinkModel>(
        *m_coordinator,
        ScaleEntryLinkModel::Makers{[this] { return makePairing(); },
                                    [this] { return makeWeighIn(); }},
        std::move(onWeightSaved));
}
