/*
 * Turns X visibility events into the covered mark of WindowCoverage. watch() lists a window and
 * asks the server for its events; eventFilter() asks again whenever the native window may have
 * lost that request. The answers come in through nativeEventFilter(), which finds the window by
 * its X id and sets or clears the mark.
 */
#include "platform/X11WindowCoverage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <cstdlib>
#include <xcb/xcb.h>

X11WindowCoverage::X11WindowCoverage(xcb_connection_t* connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection) {
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

// The QAbstractNativeEventFilter base removes itself from the application, so nothing is undone
// here.
X11WindowCoverage::~X11WindowCoverage() = default;

void X11WindowCoverage::watch(QWindow* window) {
    if (!window || m_windows.contains(window))
        return;
    m_windows.append(window);
    // The toolkit sets a window's event mask afresh when it makes the native
    // window and when its flags change (which hides and shows it again).
    window->installEventFilter(this);
    // The native window may already exist, in which case no creation event would follow to trigger
    // this.
    askForVisibility(window);
}

bool X11WindowCoverage::eventFilter(QObject* watched, QEvent* event) {
    auto* window = qobject_cast<QWindow*>(watched);
    if (window && (event->type() == QEvent::Show ||
                   (event->type() == QEvent::PlatformSurface &&
                    static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                        QPlatformSurfaceEvent::SurfaceCreated)))
        askForVisibility(window);
    // A window hidden while covered must not come back still marked as covered.
    if (window && event->type() == QEvent::Hide)
        WindowCoverage::setFullyCovered(window, false);
    return false;
}

void X11WindowCoverage::askForVisibility(QWindow* window) {
    // The handle is tested first because winId() would create the native window.
    if (!m_connection || !window->handle())
        return;
    const auto id = xcb_window_t(window->winId());
    // Adds to the mask the toolkit chose rather than replacing it.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, id), nullptr);
    // No reply means the server refused the query, for example because the window is gone.
    if (!attributes)
        return;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    const bool asked = attributes->your_event_mask & XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    if (asked)
        return;
    // The server replaces the whole mask with the one sent, hence the bits read above.
    xcb_change_window_attributes(m_connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

bool X11WindowCoverage::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client: 143 and 15 are both a visibility
    // notice.
    if ((event->response_type & ~0x80) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    for (const QPointer<QWindow>& window : std::as_const(m_windows)) {
        // Entries of destroyed windows stay in the list as null pointers and are skipped. A partly
        // obscured window counts as not covered.
        if (window && window->handle() && xcb_window_t(window->winId()) == visibility->window)
            WindowCoverage::setFullyCovered(window,
                                            visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    }
    // The toolkit has no use for it; others filtering may.
    return false;
}
