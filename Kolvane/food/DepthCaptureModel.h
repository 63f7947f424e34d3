#pragma once

#include "food/DepthCaptureStore.h"
#include "food/DepthMeasurement.h"
#include "food/DepthResultConfirmModel.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The camera screen that weighs the food on a plate: guidance from the
// capture's state, Measure, and the result the user confirms. It hands the
// accepted weight on and never closes itself.
class DepthCaptureModel : public QObject {
    Q_OBJECT
public:
    static constexpr double highWeightThresholdG = 800;

    enum class StatusIcon {
        spinner,
        ready,
        warning
    };

    explicit DepthCaptureModel(std::unique_ptr<DepthFrameSource> session,
                               QObject* parent = nullptr);

    DepthCaptureStore& store() { return *m_store; }
    DepthCaptureState state() const { return m_store->state(); }
    const std::optional<DepthMeasurement>& measurement() const { return m_measurement; }
    bool showConfirm() const { return m_showConfirm; }

    static QString guidanceText(DepthCaptureState state);
    static StatusIcon statusIcon(DepthCaptureState state);
    bool canMeasure() const { return state() == DepthCaptureState::ready; }
    bool isMeasuring() const { return state() == DepthCaptureState::measuring; }

    // Each time the screen comes into view: no camera access shows the panel.
    void appeared();
    // The camera behind the screen is in view, or left it.
    void runSession() { m_store->runSession(); }
    void pauseSession() { m_store->pauseSession(); }
    // The sheet that confirms the weight of the last measurement; none
    // without one.
    std::unique_ptr<DepthResultConfirmModel> makeConfirm() const;
    OwnedTask measure();
    // "Use this weight" with the grams on the sheet.
    void use(double grams);
    // "Retake", or the sheet closed another way.
    void retake();
    void cancel();
    // The system settings are not reachable from here on this platform.
    void openSettings() {}

signals:
    void stateChanged(DepthCaptureState state);
    void showConfirmChanged(bool shown);
    void used(double grams, double volumeMl);
    void cancelled();

private:
    void setShowConfirm(bool shown);

    std::unique_ptr<DepthCaptureStore> m_store;
    std::optional<DepthMeasurement> m_measurement;
    bool m_showConfirm = false;
};
