#pragma once

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// A coroutine that works on behalf of a QObject, its owner: a member function
// of a QObject subclass that returns OwnedTask. Each co_await in it waits for
// a QCoro::Task. When that task finishes after the owner has been destroyed,
// the coroutine is not resumed: its frame is destroyed where it waited (the
// destructors of its locals run, so they must not touch the owner) and whoever
// awaits the OwnedTask carries on as if it had returned. The code after a
// co_await may therefore use `this` without a guard of its own.
//
// Like QCoro::Task it starts at once, and dropping it lets it run on. An error
// that escapes the coroutine reaches whoever awaits it; one nobody awaits is
// logged. The coroutine's frame is never owned by the OwnedTask object: it
// frees itself when it ends or is dropped. Runs on its owner's thread.
class OwnedTask {
    struct State {
        std::coroutine_handle<> awaiting; // resumed when the coroutine ends or is dropped
        std::exception_ptr error;         // escaped the coroutine, for the one who awaits
        bool finished = false;
        bool abandoned = false; // the OwnedTask went away without taking the error
        bool observed = false;
    };

    // Marks the coroutine ended (its frame is gone) and wakes whoever waits.
    static void finish(const std::shared_ptr<State>& state);
    static void logUnobserved(const std::exception_ptr& error);
    static void logDropped(const std::exception_ptr& error);

public:
    class promise_type {
    public:
        // The owner is the object the member coroutine runs on.
        template <typename Owner, typename... Args>
        explicit promise_type(Owner&& owner, Args&&...)
            : m_owner(ownerOf(owner)) {}

        OwnedTask get_return_object() noexcept { return OwnedTask(m_state); }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        auto final_suspend() const noexcept {
            struct FinalAwaiter {
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<promise_type> self) const noexcept {
                    const std::shared_ptr<State> state = self.promise().state();
                    self.destroy();
                    finish(state);
                }
                void await_resume() const noexcept {}
            };
            return FinalAwaiter{};
        }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { m_state->error = std::current_exception(); }

        template <typename T>
        auto await_transform(QCoro::Task<T>&& task) {
            return Awaiter<T>(std::move(task), m_owner);
        }
        template <typename A>
        void await_transform(A&&) {
            static_assert(sizeof(A) == 0, "an OwnedTask awaits only a QCoro::Task (an rvalue); "
                                          "wrap other awaitables in a coroutine of their own");
        }

        const std::shared_ptr<State>& state() const { return m_state; }

    private:
        template <typename Owner>
        static QObject* ownerOf(Owner& owner) {
            static_assert(std::is_base_of_v<QObject, std::remove_cvref_t<Owner>>,
                          "an OwnedTask is a member coroutine of a QObject subclass");
            return &owner;
        }

        QPointer<QObject> m_owner;
        std::shared_ptr<State> m_state = std::make_shared<State>();
    };

    OwnedTask(OwnedTask&& other) noexcept = default;
    OwnedTask& operator=(OwnedTask&& other) = delete;
    OwnedTask(const OwnedTask&) = delete;
    OwnedTask& operator=(const OwnedTask&) = delete;
    ~OwnedTask();

    bool isFinished() const { return !m_state || m_state->finished; }

    // Awaitable once: ends when the coroutine ends or is dropped, and rethrows
    // what escaped it.
    auto operator co_await() noexcept {
        struct Waiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->finished; }
            void await_suspend(std::coroutine_handle<> awaiting) const noexcept {
                Q_ASSERT(!state->awaiting);
                state->awaiting = awaiting;
            }
            void await_resume() const {
                state->observed = true;
                if (state->error)
                    std::rethrow_exception(state->error);
            }
        };
        return Waiter{m_state};
    }

    // For callers that hold tasks as QCoro::Task<>.
    operator QCoro::Task<>() &&;

private:
    explicit OwnedTask(std::shared_ptr<State> state)
        : m_state(std::move(state)) {}

    // Waits for the task in a coroutine of its own, so that the awaited task
    // never holds the owned frame; resumes that frame only while its owner
    // lives, and otherwise destroys it.
    template <typename T>
    class Awaiter {
    public:
        Awaiter(QCoro::Task<T>&& task, QPointer<QObject> owner)
            : m_task(std::move(task))
            , m_owner(std::move(owner)) {}

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<promise_type> frame) {
            // The relay may resume or destroy this frame before it returns:
            // nothing here touches the awaiter after the call.
            relay(std::move(m_task), std::move(m_owner), this, frame);
        }
        T await_resume() {
            if (m_error)
                std::rethrow_exception(m_error);
            if constexpr (!std::is_void_v<T>)
                return std::move(*m_value);
        }

    private:
        static QCoro::Task<> relay(QCoro::Task<T> task, QPointer<QObject> owner, Awaiter* awaiter,
                                   std::coroutine_handle<promise_type> frame) {
            // The frame waits, untouched by anyone else, until this resumes or
            // destroys it, so the awaiter inside it stays valid until then.
            std::exception_ptr error;
            std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
            try {
                if constexpr (std::is_void_v<T>) {
                    co_await task;
                } else {
                    value.emplace(co_await task);
                }
            } catch (...) {
                // Not swallowed: rethrown where the frame waits, or logged
                // below when the frame is dropped.
                error = std::current_exception();
            }
            if (!owner) {
                if (error)
                    logDropped(error);
                const std::shared_ptr<State> state = frame.promise().state();
                frame.destroy();
                finish(state);
                co_return;
            }
            awaiter->m_error = error;
            if constexpr (!std::is_void_v<T>) {
                if (value)
                    awaiter->m_value.emplace(std::move(*value));
            }
            frame.resume();
        }

        QCoro::Task<T> m_task;
        QPointer<QObject> m_owner;
        std::exception_ptr m_error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> m_value;
    };

    std::shared_ptr<State> m_state;
};
