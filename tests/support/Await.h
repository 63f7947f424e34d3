#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace detail {

// QCoro::waitFor drops an exception of the awaited task and then waits for
// ever; this wrapper catches it so that await() can rethrow it.
template <class T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr& failure) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
        co_return std::nullopt;
    }
}

inline QCoro::Task<bool> catchingVoid(QCoro::Task<> task, std::exception_ptr& failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return true;
}

} // namespace detail

// Runs the event loop until the coroutine finishes and returns its result
// (or rethrows its exception).
template <class T>
T await(QCoro::Task<T>&& task) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::catchingVoid(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result = QCoro::waitFor(detail::catching(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

// Runs the event loop until `condition` holds or `timeoutMs` passes.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    return QTest::qWaitFor(condition, timeoutMs);
}
