/*
 * Turns camera depth frames into guidance and, on request, into a measurement.
 * DepthSceneCoordinator drops frames that follow too closely, judges the others with
 * guidanceState() and queues the verdict to the store, where applyGuidance() may make it the new
 * state. capture() goes its own way: it copies the session's current frame into a snapshot, has it
 * measured on the thread pool and ends in ready or failed. Both ways change the state through
 * setState(), which signals only real changes.
 */
#include "food/DepthCaptureStore.h"

#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kGuidanceInterval = 1.0 / 15.0;
constexpr float kTooClose = 0.15f;
constexpr float kTooFar = 1.0f;

// Smoothed depth is preferred over the plain kind. The pointer leads into the frame, so it must
// not outlive it; null when the frame has neither.
const DepthData* depthDataOf(const DepthFrame& frame) {
    if (frame.smoothedSceneDepth)
        return &*frame.smoothedSceneDepth;
    if (frame.sceneDepth)
        return &*frame.sceneDepth;
    return nullptr;
}

// Whether `rows` rows of `rowBytes` bytes each can be read from the buffer.
// A buffer too short for what it claims is read as one without memory.
bool readable(const DepthPixelBuffer& buffer, int rows, qsizetype rowBytes) {
    if (rows < 1 || rowBytes < 1 || buffer.bytesPerRow < rowBytes || buffer.bytes.isEmpty())
        return false;
    // The last row needs no padding behind it: 3 rows of 1000 bytes at a stride of 1024 need 2 *
    // 1024 + 1000 = 3048 bytes, not 3072. The product is formed in qsizetype, so large buffers do
    // not overflow an int.
    const qsizetype needed = qsizetype(rows - 1) * buffer.bytesPerRow + rowBytes;
    return buffer.bytes.size() >= needed;
}

// Copies row by row because bytesPerRow may exceed the bytes a row uses. The result has no
// padding: the value at row r, column c lands at r * width + c. Empty sizes and short buffers give
// nothing.
template <typename T>
std::optional<std::vector<T>> readRows(const DepthPixelBuffer& buffer, int width, int height) {
    const qsizetype rowBytes = qsizetype(width) * qsizetype(sizeof(T));
    if (width < 1 || height < 1 || !readable(buffer, height, rowBytes))
        return std::nullopt;
    std::vector<T> values(std::size_t(width) * std::size_t(height), T{});
    for (int r = 0; r < height; ++r) {
        std::memcpy(values.data() + std::size_t(r) * std::size_t(width),
                    buffer.bytes.constData() + qsizetype(r) * buffer.bytesPerRow,
                    std::size_t(rowBytes));
    }
    return values;
}

// The measurement is heavy: it runs on the thread pool, on its own copy.
QCoro::Task<std::optional<DepthMeasurement>> measureOffThread(DepthSnapshot snapshot) {
    QFuture<std::optional<DepthMeasurement>> running = QtConcurrent::run(
        [input = std::move(snapshot)] { return DepthMeasurement::measure(input); });
    co_return co_await running;
}

} // namespace

DepthCaptureStore::DepthCaptureStore(std::unique_ptr<DepthFrameSource> session, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session)) {}

void DepthCaptureStore::runSession() {
    // Both callbacks share this coordinator and keep it alive while the session holds them. Each
    // run gets a new one, so its frame timing starts again from zero.
    auto coordinator = std::make_shared<DepthSceneCoordinator>(*this);
    m_session->run(
        {.frame = [coordinator](const DepthFrame& frame) { coordinator->didUpdateFrame(frame); },
         .error = [coordinator] { coordinator->didFail(); }});
}

void DepthCaptureStore::pauseSession() {
    m_session->pause();
}

void DepthCaptureStore::setState(DepthCaptureState state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// Only measuring and permissionDenied hold against guidance; failed gives way to the next verdict.
// setState() has no such check, which is how capture() can leave measuring.
void DepthCaptureStore::applyGuidance(DepthCaptureState guidance) {
    if (m_state == DepthCaptureState::measuring || m_state == DepthCaptureState::permissionDenied)
        return;
    setState(guidance);
}

OwnedTaskOf<std::optional<DepthMeasurement>> DepthCaptureStore::capture() {
    // The frame stays referenced until the measurement has finished.
    const std::shared_ptr<const DepthFrame> frame = m_session->currentFrame();
    if (!frame) {
        setState(DepthCaptureState::failed);
        co_return std::nullopt;
    }
    std::optional<DepthSnapshot> snap = snapshot(*frame, 0.55f, 0.82f);
    if (!snap) {
        setState(DepthCaptureState::failed);
        co_return std::nullopt;
    }
    // Set before the wait, so that verdicts queued while the measurement runs are dropped and
    // cannot replace this state.
    setState(DepthCaptureState::measuring);
    const std::optional<DepthMeasurement> result = co_await measureOffThread(std::move(*snap));
    if (!result) {
        setState(DepthCaptureState::failed);
        qCInfo(lcDepthCapture, "capture produced no usable volume");
        co_return std::nullopt;
    }
    // From here guidance counts again, and the next judged frame may replace ready at once.
    setState(DepthCaptureState::ready);
    co_return result;
}

DepthCaptureState DepthCaptureStore::guidanceState(const DepthFrame& frame) {
    if (!frame.trackingNormal)
        return DepthCaptureState::searching;
    const DepthData* data = depthDataOf(frame);
    if (!data)
        return DepthCaptureState::searching;
    const std::optional<float> center = centerDepth(data->depthMap);
    // NaN would fail both comparisons below and end as ready, and zero would pass for tooClose, so
    // such depths are sorted out first.
    if (!center || !std::isfinite(*center) || *center <= 0)
        return DepthCaptureState::searching;
    // Both limits are strict: 0.10 is too close and 1.20 too far, while exactly 0.15 and 1.0 are
    // still ready.
    if (*center < kTooClose)
        return DepthCaptureState::tooClose;
    if (*center > kTooFar)
        return DepthCaptureState::tooFar;
    return DepthCaptureState::ready;
}

std::optional<float> DepthCaptureStore::centerDepth(const DepthPixelBuffer& depthMap) {
    const int width = depthMap.width;
    const int height = depthMap.height;
    if (width < 1 || height < 1)
        return std::nullopt;
    const int row = height / 2;
    const int column = width / 2;
    // Each depth value is a 4-byte float. For a 256 by 192 map with a stride of 1024, row 96 and
    // column 128 give 96 * 1024 + 128 * 4 = 98816.
    const qsizetype offset = qsizetype(row) * depthMap.bytesPerRow + qsizetype(column) * 4;
    if (!readable(depthMap, height, qsizetype(width) * 4) || offset + 4 > depthMap.bytes.size())
        return std::nullopt;
    float value = 0;
    // memcpy reads the float without requiring the bytes to be aligned for one.
    std::memcpy(&value, depthMap.bytes.constData() + offset, sizeof value);
    return value;
}

std::optional<std::vector<float>> DepthCaptureStore::readDepthMap(const DepthPixelBuffer& buffer,
                                                                  int width, int height) {
    return readRows<float>(buffer, width, height);
}

std::optional<std::vector<std::uint8_t>>
DepthCaptureStore::readConfidenceMap(const DepthPixelBuffer& buffer, int width, int height) {
    // Confidence is matched to depth pixel by pixel, so a map of another size is refused, not
    // scaled.
    if (buffer.width != width || buffer.height != height)
        return std::nullopt;
    return readRows<std::uint8_t>(buffer, width, height);
}

std::optional<DepthSnapshot> DepthCaptureStore::snapshot(const DepthFrame& frame,
                                                         float foodBoxFraction,
                                                         float planeBoxFraction) {
    const DepthData* data = depthDataOf(frame);
    if (!data)
        return std::nullopt;
    const int width = data->depthMap.width;
    const int height = data->depthMap.height;
    // A frame without an image size has no usable intrinsics.
    if (width < 1 || height < 1 || !(frame.imageResolution.width() > 0) ||
        !(frame.imageResolution.height() > 0))
        return std::nullopt;
    std::optional<std::vector<float>> depth = readDepthMap(data->depthMap, width, height);
    if (!depth)
        return std::nullopt;

    DepthSnapshot snap;
    snap.depth = std::move(*depth);
    // Confidence is optional: when the map is missing or unreadable, the snapshot is still made
    // and its confidence keeps its initial value. Unreadable depth, in contrast, ends the snapshot
    // above.
    if (data->confidenceMap) {
        if (auto confidence = readConfidenceMap(*data->confidenceMap, width, height))
            snap.confidence = std::move(*confidence);
    }
    snap.width = width;
    snap.height = height;
    // The intrinsics belong to the full camera image and are scaled to the smaller depth grid.
    // With a map 256 wide and an image 1920 wide, a k[0] of 1500 becomes an fx of 200.
    const auto sx = float(width) / float(frame.imageResolution.width());
    const auto sy = float(height) / float(frame.imageResolution.height());
    const auto& k = frame.intrinsics; // column-major: k[column * 3 + row]
    snap.fx = k[0] * sx;
    snap.fy = k[4] * sy;
    snap.cx = k[6] * sx;
    snap.cy = k[7] * sy;
    snap.cameraTransform = frame.cameraTransform;
    snap.foodBoxFraction = foodBoxFraction;
    snap.planeBoxFraction = planeBoxFraction;
    return snap;
}

void DepthSceneCoordinator::didUpdateFrame(const DepthFrame& frame) {
    // The gap counts from the last judged frame, as dropped frames do not move the timestamp. With
    // an interval of about 0.067, after a frame judged at 10.00 the one at 10.04 is dropped and
    // the one at 10.08 judged.
    if (frame.timestamp - m_lastProcessedTimestamp < kGuidanceInterval)
        return;
    m_lastProcessedTimestamp = frame.timestamp;
    post(DepthCaptureStore::guidanceState(frame));
}

// A session error shows as searching, not as failed, and is posted without the time limit for
// frames.
void DepthSceneCoordinator::didFail() {
    post(DepthCaptureState::searching);
}

void DepthSceneCoordinator::post(DepthCaptureState guidance) {
    // With the store as context, the call runs on the store's thread and is discarded if the store
    // is destroyed first. The lambda copies what it needs, so it does not depend on the
    // coordinator still being there.
    QMetaObject::invokeMethod(
        m_store, [store = m_store, guidance] { store->applyGuidance(guidance); },
        Qt::QueuedConnection);
}
