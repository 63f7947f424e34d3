#pragma once

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

// The scale manager, the driver registry and the binding store live on the
// GUI thread; a call from another thread is a programming error that stops the
// program, in release builds too.
inline void requireMainThread(const char* where) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        qFatal("%s called off the main thread", where);
}
