#pragma once

#include "platform/WindowCoverage.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>

struct xcb_connection_t;

// The X server's reports: each watched window asks for visibility events, and
// a window the server calls fully obscured is marked covered until it says
// that any of it shows again. A compositing manager draws every window off
// screen, so under one the server never calls a window obscured.
class X11WindowCoverage : public QObject, public WindowCoverage, public QAbstractNativeEventFilter {
public:
    // Without a connection nothing is asked of a server and the events come
    // only through nativeEventFilter().
    explicit X11WindowCoverage(xcb_connection_t* connection, QObject* parent = nullptr);
    ~X11WindowCoverage() override;

    void watch(QWindow* window) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askForVisibility(QWindow* window);

    xcb_connection_t* m_connection;
    QList<QPointer<QWindow>> m_windows;
};
