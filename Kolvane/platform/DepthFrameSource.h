#pragma once

#include <QByteArray>
#include <QSizeF>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;
class QThread;

// One plane of a depth camera frame as the device hands it over: rows of
// `width` elements, each row starting `bytesPerRow` bytes after the last.
struct DepthPixelBuffer {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    QByteArray bytes; // empty: the buffer has no memory to read
};

struct DepthData {
    DepthPixelBuffer depthMap;                     // 32-bit floats, metres
    std::optional<DepthPixelBuffer> confidenceMap; // one byte per pixel
};

// One frame of a depth-capable camera that tracks its own pose.
struct DepthFrame {
    bool trackingNormal = false;
    std::optional<DepthData> smoothedSceneDepth;
    std::optional<DepthData> sceneDepth;
    std::array<float, 9> intrinsics{};       // 3x3, column-major, camera-image pixels
    QSizeF imageResolution;                  // of the camera image
    std::array<float, 16> cameraTransform{}; // camera to world, column-major; +Y up
    double timestamp = 0;                    // seconds
};

enum class CameraAccess {
    notDetermined,
    authorized,
    denied,
    restricted
};

// A running depth camera session. Frames and errors may arrive on any thread
// (a device's own, as a rule); `currentFrame()` may be read from any thread.
class DepthFrameSource {
public:
    struct Handlers {
        std::function<void(const DepthFrame&)> frame;
        std::function<void()> error;
    };

    virtual ~DepthFrameSource() = default;
    virtual CameraAccess cameraAccess() const = 0;
    // Starts delivering to `handlers` (replacing earlier ones) until paused.
    virtual void run(Handlers handlers) = 0;
    virtual void pause() = 0;
    virtual std::shared_ptr<const DepthFrame> currentFrame() const = 0;
};

// Linux has no depth camera with world tracking: the session fails once when
// it is run, and never has a frame.
class UnsupportedDepthFrameSource final : public DepthFrameSource {
public:
    CameraAccess cameraAccess() const override { return CameraAccess::authorized; }
    void run(Handlers handlers) override;
    void pause() override {}
    std::shared_ptr<const DepthFrame> currentFrame() const override { return nullptr; }
};

// Plays frames handed to it, each from its own thread as a device would:
// for trying the capture screen and for tests.
class ReplayDepthFrameSource final : public DepthFrameSource {
public:
    ReplayDepthFrameSource();
    ~ReplayDepthFrameSource() override;

    void setCameraAccess(CameraAccess access) { m_access = access; }
    CameraAccess cameraAccess() const override { return m_access; }
    void run(Handlers handlers) override;
    void pause() override;
    std::shared_ptr<const DepthFrame> currentFrame() const override;
    bool isRunning() const;

    // Delivers on the source's thread and returns once the handler ran.
    void deliver(DepthFrame frame);
    void fail();
    // Makes `frame` current without delivering it.
    void setCurrentFrame(std::shared_ptr<const DepthFrame> frame);

private:
    void onSourceThread(const std::function<void()>& work);

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread
    mutable std::mutex m_mutex;
    Handlers m_handlers;
    bool m_running = false;
    std::shared_ptr<const DepthFrame> m_current;
    CameraAccess m_access = CameraAccess::authorized;
};
