#pragma once

#include "platform/OwnedTask.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace detail {

template <class T>
QCoro::Task<> runToEnd(QCoro::Task<T>& task, std::optional<T>& result, std::exception_ptr& error,
                       bool& done, QEventLoop& loop) {
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> runToEnd(QCoro::Task<>& task, std::exception_ptr& error, bool& done,
                              QEventLoop& loop) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

// Runs the event loop until the coroutine finishes and returns its result, or
// rethrows its exception. (QCoro::waitFor of QCoro 0.8 never returns when the
// coroutine throws, and needs a default-constructible result.)
template <class T>
T await(QCoro::Task<T>&& task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        QCoro::Task<> runner = detail::runToEnd(task, error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::Task<> runner = detail::runToEnd(task, result, error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// The same for a coroutine that an object owns.
template <class T>
T await(OwnedTaskOf<T>&& task) {
    return await(QCoro::Task<T>(std::move(task)));
}

// Runs the event loop until `condition` holds or `timeoutMs` passes.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// The error of type E that a call ends with; fails the test (and gives
// nothing) when the call succeeds or ends with another error.
template <class E, class T>
std::optional<E> errorOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (const E& error) {
        return error;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "expected another error, got " << error.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "expected an error, the call succeeded";
    return std::nullopt;
}

template <class E, class T>
std::optional<E> errorOf(OwnedTaskOf<T>&& task) {
    return errorOf<E>(QCoro::Task<T>(std::move(task)));
}
