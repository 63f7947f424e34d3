#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <functional>

// Runs the event loop until the coroutine finishes and returns its result
// (or rethrows its exception).
template <class T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// Runs the event loop until `condition` holds or `timeoutMs` passes.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    return QTest::qWaitFor(condition, timeoutMs);
}
