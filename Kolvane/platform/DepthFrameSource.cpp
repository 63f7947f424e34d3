/*
 * Provides a depth source that reports an error when run, and one that replays frames handed to it
 * on a thread of its own. deliver() and fail() post their work to that thread and block until it
 * is done; the mutex guards the handlers, the running flag and the current frame, which other
 * threads may read.
 */
#include "platform/DepthFrameSource.h"

#include <QMetaObject>
#include <QThread>

namespace {

std::unique_ptr<QThread> startedThread(const char* name) {
    auto thread = std::make_unique<QThread>();
    thread->setObjectName(QString::fromLatin1(name));
    thread->start();
    return thread;
}

void stop(QThread& thread) {
    thread.quit();
    thread.wait();
}

} // namespace

// The error handler runs on the caller's thread, before run() returns.
void UnsupportedDepthFrameSource::run(Handlers handlers) {
    if (handlers.error)
        handlers.error();
}

ReplayDepthFrameSource::ReplayDepthFrameSource()
    : m_thread(startedThread("com.kolvane.depthCapture.replay"))
    , m_context(std::make_unique<QObject>()) {
    m_context->moveToThread(m_thread.get());
}

// m_context is declared after m_thread, so it is destroyed first, while its stopped thread object
// still exists.
ReplayDepthFrameSource::~ReplayDepthFrameSource() {
    // Stopped first, so the context is deleted with no event of it running.
    stop(*m_thread);
}

void ReplayDepthFrameSource::run(Handlers handlers) {
    std::lock_guard lock(m_mutex);
    m_handlers = std::move(handlers);
    m_running = true;
}

void ReplayDepthFrameSource::pause() {
    std::lock_guard lock(m_mutex);
    m_running = false;
}

bool ReplayDepthFrameSource::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

std::shared_ptr<const DepthFrame> ReplayDepthFrameSource::currentFrame() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

void ReplayDepthFrameSource::setCurrentFrame(std::shared_ptr<const DepthFrame> frame) {
    std::lock_guard lock(m_mutex);
    m_current = std::move(frame);
}

// Blocks until the work has run, so it must not be called from the source's own thread, for
// example inside a handler: that would deadlock.
void ReplayDepthFrameSource::onSourceThread(const std::function<void()>& work) {
    QMetaObject::invokeMethod(m_context.get(), work, Qt::BlockingQueuedConnection);
}

void ReplayDepthFrameSource::deliver(DepthFrame frame) {
    auto shared = std::make_shared<const DepthFrame>(std::move(frame));
    onSourceThread([this, shared] {
        std::function<void(const DepthFrame&)> handler;
        {
            // The running flag is checked here, on the source's thread, so a paused source drops
            // the frame and keeps its current one. The handler is copied and called after the lock
            // is released, because it may call pause() or currentFrame(), which take the same
            // mutex.
            std::lock_guard lock(m_mutex);
            if (!m_running)
                return;
            m_current = shared;
            handler = m_handlers.frame;
        }
        if (handler)
            handler(*shared);
    });
}

void ReplayDepthFrameSource::fail() {
    onSourceThread([this] {
        std::function<void()> handler;
        {
            std::lock_guard lock(m_mutex);
            if (!m_running)
                return;
            handler = m_handlers.error;
        }
        if (handler)
            handler();
    });
}
