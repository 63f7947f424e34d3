/*
 * Carries a depth capture from the Measure button to an accepted weight, on top of a
 * DepthCaptureStore it owns and whose state changes it passes on. measure() waits for the store's
 * capture, keeps the result and raises the confirm flag; makeConfirm() and use() then read that
 * kept measurement.
 */
#include "food/DepthCaptureModel.h"

#include <QCoreApplication>

DepthCaptureModel::DepthCaptureModel(std::unique_ptr<DepthFrameSource> session, QObject* parent)
    : QObject(parent)
    , m_store(std::make_unique<DepthCaptureStore>(std::move(session))) {
    connect(m_store.get(), &DepthCaptureStore::stateChanged, this,
            &DepthCaptureModel::stateChanged);
}

// Each call makes a new model that the caller owns; null until a measurement has succeeded.
std::unique_ptr<DepthResultConfirmModel> DepthCaptureModel::makeConfirm() const {
    if (!m_measurement)
        return nullptr;
    return std::make_unique<DepthResultConfirmModel>(m_measurement->volumeMl, highWeightThresholdG);
}

QString DepthCaptureModel::guidanceText(DepthCaptureState state) {
    switch (state) {
    case DepthCaptureState::starting:
    case DepthCaptureState::searching:
        return QCoreApplication::translate("DepthCapture", "Move your phone slowly over the plate");
    case DepthCaptureState::tooClose:
        return QCoreApplication::translate("DepthCapture", "Move a little farther back");
    case DepthCaptureState::tooFar:
        return QCoreApplication::translate("DepthCapture", "Move a little closer");
    case DepthCaptureState::ready:
        return QCoreApplication::translate("DepthCapture", "Hold steady, then click Measure");
    case DepthCaptureState::measuring:
        return QCoreApplication::translate("DepthCapture", "Measuring");
    case DepthCaptureState::failed:
        return QCoreApplication::translate(
            "DepthCapture", "Could not read a clear surface. Try again on a flat plate.");
    case DepthCaptureState::permissionDenied:
        return {};
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new state is not handled.
    return {};
}

DepthCaptureModel::StatusIcon DepthCaptureModel::statusIcon(DepthCaptureState state) {
    switch (state) {
    case DepthCaptureState::ready:
        return StatusIcon::ready;
    case DepthCaptureState::failed:
        return StatusIcon::warning;
    default:
        return StatusIcon::spinner;
    }
}

// This only ever enters permissionDenied. The store's applyGuidance() then holds that state
// against verdicts on later frames.
void DepthCaptureModel::appeared() {
    const CameraAccess access = m_store->session().cameraAccess();
    if (access == CameraAccess::denied || access == CameraAccess::restricted)
        m_store->setState(DepthCaptureState::permissionDenied);
}

OwnedTask DepthCaptureModel::measure() {
    // capture() sets the state to measuring before it waits, so a second call in the meantime ends
    // here.
    if (!canMeasure())
        co_return;
    const std::optional<DepthMeasurement> result = co_await m_store->capture();
    // A failed capture leaves the earlier measurement and the sheet as they were; the store has
    // already set failed.
    if (!result)
        co_return;
    m_measurement = result;
    setShowConfirm(true);
}

void DepthCaptureModel::use(double grams) {
    if (!m_measurement)
        return;
    emit used(grams, m_measurement->volumeMl);
}

// The old measurement stays until the next successful one replaces it.
void DepthCaptureModel::retake() {
    setShowConfirm(false);
}

void DepthCaptureModel::cancel() {
    emit cancelled();
}

void DepthCaptureModel::setShowConfirm(bool shown) {
    if (shown == m_showConfirm)
        return;
    m_showConfirm = shown;
    emit showConfirmChanged(shown);
}
