#pragma once

#include "food/DepthMeasurement.h"
#include "platform/DepthFrameSource.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

enum class DepthCaptureState {
    starting,
    searching,
    tooClose,
    tooFar,
    ready,
    measuring,
    failed,
    permissionDenied,
};

// The state of one depth capture and the capture itself. One store per
// presentation of the capture screen; it owns the camera session but neither
// starts nor stops it: the scene that shows the camera does.
class DepthCaptureStore : public QObject {
    Q_OBJECT
public:
    explicit DepthCaptureStore(std::unique_ptr<DepthFrameSource> session,
                               QObject* parent = nullptr);

    DepthFrameSource& session() { return *m_session; }
    // The scene showing the camera runs the session while it is shown; its
    // frames are judged for guidance on the session's thread.
    void runSession();
    void pauseSession();
    DepthCaptureState state() const { return m_state; }
    // A write that changes nothing notifies nobody.
    void setState(DepthCaptureState state);
    // A verdict on a camera frame; ignored while measuring or without access.
    void applyGuidance(DepthCaptureState guidance);

    // Measures the current frame off the main thread. Nothing when there is
    // no usable frame or the frame gives no plausible volume (then `failed`).
    OwnedTaskOf<std::optional<DepthMeasurement>> capture();

    static DepthCaptureState guidanceState(const DepthFrame& frame);
    static std::optional<float> centerDepth(const DepthPixelBuffer& depthMap);
    static std::optional<DepthSnapshot> snapshot(const DepthFrame& frame, float foodBoxFraction,
                                                 float planeBoxFraction);
    static std::optional<std::vector<float>> readDepthMap(const DepthPixelBuffer& buffer, int width,
                                                          int height);
    static std::optional<std::vector<std::uint8_t>>
    readConfidenceMap(const DepthPixelBuffer& buffer, int width, int height);

signals:
    void stateChanged(DepthCaptureState state);

private:
    std::unique_ptr<DepthFrameSource> m_session;
    DepthCaptureState m_state = DepthCaptureState::starting;
};

// Receives the session's frames on its thread, judges at most 15 a second
// and posts each verdict to the store on the store's thread. The store owns
// the session, which stops delivering before the store is gone.
class DepthSceneCoordinator {
public:
    explicit DepthSceneCoordinator(DepthCaptureStore& store)
        : m_store(&store) {}
    DepthSceneCoordinator() = delete;

    void didUpdateFrame(const DepthFrame& frame);
    void didFail();

private:
    void post(DepthCaptureState guidance);

    DepthCaptureStore* m_store;
    double m_lastProcessedTimestamp = 0; // touched on the session's thread only
};
