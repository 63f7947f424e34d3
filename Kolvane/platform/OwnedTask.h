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
// of a QObject subclass that returns OwnedTask, or OwnedTaskOf<T> when it
// produces a T. Each co_await in it waits for a QCoro::Task or another owned
// task. When that finishes after the owner has been destroyed, the coroutine
// is not resumed: its frame is destroyed where it waited (the destructors of
// its locals run, so they must not touch the owner). The code after a co_await
// may therefore use `this` without a guard of its own.
//
// What whoever awaits a dropped task gets:
// - an OwnedTask (no value) simply ends, as if the coroutine had returned;
// - an OwnedTaskOf<T> has no T to give. An owned coroutine awaiting it is
//   dropped as well, its locals destroyed and never resumed, so owned code
//   needs no check; the drop then passes on to whoever awaits that one. A
//   plain QCoro::Task awaiting it gets OwnedTaskDropped thrown.
//
// QObject's destructor marks the owner gone only after the derived class's
// destructor has run. A destructor whose body may end what the owner's tasks
// wait for (it deletes a store whose request then fails at once) calls
// dropOwnedTasks(this) first: from then on the owner counts as gone for them.
//
// Like QCoro::Task it starts at once, and dropping the task object lets the
// coroutine run on. An error that escapes the coroutine reaches whoever
// awaits it; one nobody awaits is logged. The coroutine's frame is never owned
// by the task object: it frees itself when it ends or is dropped. Runs on its
// owner's thread.
template <typename T = void>
class OwnedTaskOf;

using OwnedTask = OwnedTaskOf<void>;

// Marks `owner` gone for its owned tasks, those waiting now and those it
// starts later: none of them resumes into it again. For the first line of a
// destructor; the owner must not use owned tasks after it.
void dropOwnedTasks(QObject* owner);

// What a plain coroutine awaiting an OwnedTaskOf<T> gets when the task's owner
// went before the task produced its value.
class OwnedTaskDropped : public std::exception {
public:
    const char* what() const noexcept override;
};

namespace owned_task_detail {

// Whether an owner still counts as alive for its tasks: until its destructor
// calls dropOwnedTasks(), or else until QObject's destructor. One per live
// owner with tasks, shared by them; found by the owner's address.
class OwnerLife {
public:
    static std::shared_ptr<const OwnerLife> of(QObject* owner);
    static void end(QObject* owner);

    explicit OwnerLife(QObject* owner)
        : m_key(owner)
        , m_object(owner) {}
    OwnerLife(const OwnerLife&) = delete;
    OwnerLife& operator=(const OwnerLife&) = delete;
    ~OwnerLife();

    bool alive() const { return m_object && !m_ended; }

private:
    const QObject* m_key;
    QPointer<QObject> m_object;
    bool m_ended = false;
};

struct State {
    std::coroutine_handle<> awaiting; // resumed when the coroutine ends or is dropped
    std::exception_ptr error;         // escaped the coroutine, for the one who awaits
    bool finished = false;
    bool dropped = false;   // its frame went without reaching its end
    bool abandoned = false; // the task object went without taking the error
    bool observed = false;
};

template <typename T>
struct ValueState : State {
    std::optional<T> value;
};
template <>
struct ValueState<void> : State {};

// Marks the coroutine ended (its frame is gone) and wakes whoever waits.
void finish(const std::shared_ptr<State>& state);
// The task object goes away: logs an error nobody took, forgets the awaiter.
void release(State& state);
void logDropped(const std::exception_ptr& error);

template <typename T>
class Returns {
public:
    void return_value(T value) { m_state->value.emplace(std::move(value)); }

protected:
    std::shared_ptr<ValueState<T>> m_state = std::make_shared<ValueState<T>>();
};

template <>
class Returns<void> {
public:
    void return_void() const noexcept {}

protected:
    std::shared_ptr<ValueState<void>> m_state = std::make_shared<ValueState<void>>();
};

template <typename T>
QCoro::Task<T> waitFor(OwnedTaskOf<T> task);

} // namespace owned_task_detail

template <typename T>
class OwnedTaskOf {
    using State = owned_task_detail::ValueState<T>;

public:
    class promise_type : public owned_task_detail::Returns<T> {
    public:
        // The owner is the object the member coroutine runs on.
        template <typename Owner, typename... Args>
        explicit promise_type(Owner&& owner, Args&&...)
            : m_owner(owned_task_detail::OwnerLife::of(ownerOf(owner))) {}

        OwnedTaskOf get_return_object() noexcept { return OwnedTaskOf(this->m_state); }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        auto final_suspend() const noexcept {
            struct FinalAwaiter {
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<promise_type> self) const noexcept {
                    const std::shared_ptr<State> state = self.promise().state();
                    self.destroy();
                    owned_task_detail::finish(state);
                }
                void await_resume() const noexcept {}
            };
            return FinalAwaiter{};
        }
        void unhandled_exception() noexcept { this->m_state->error = std::current_exception(); }

        template <typename U>
        auto await_transform(QCoro::Task<U>&& task) {
            return Awaiter<U>(std::move(task), m_owner);
        }
        template <typename U>
        auto await_transform(OwnedTaskOf<U>&& task) {
            return Awaiter<U>(QCoro::Task<U>(std::move(task)), m_owner);
        }
        template <typename A>
        void await_transform(A&&) {
            static_assert(sizeof(A) == 0, "an owned task awaits only a QCoro::Task or an owned "
                                          "task (an rvalue); wrap other awaitables in a "
                                          "coroutine of their own");
        }

        const std::shared_ptr<State>& state() const { return this->m_state; }

    private:
        template <typename Owner>
        static QObject* ownerOf(Owner& owner) {
            static_assert(std::is_base_of_v<QObject, std::remove_cvref_t<Owner>>,
                          "an owned task is a member coroutine of a QObject subclass");
            return &owner;
        }

        std::shared_ptr<const owned_task_detail::OwnerLife> m_owner;
    };

    OwnedTaskOf(OwnedTaskOf&& other) noexcept = default;
    OwnedTaskOf& operator=(OwnedTaskOf&& other) = delete;
    OwnedTaskOf(const OwnedTaskOf&) = delete;
    OwnedTaskOf& operator=(const OwnedTaskOf&) = delete;
    ~OwnedTaskOf() {
        if (m_state)
            owned_task_detail::release(*m_state);
    }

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
            T await_resume() const {
                state->observed = true;
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>) {
                    if (!state->value)
                        throw OwnedTaskDropped();
                    return std::move(*state->value);
                }
            }
        };
        return Waiter{m_state};
    }

    // For callers that hold tasks as QCoro::Task.
    operator QCoro::Task<T>() && { return owned_task_detail::waitFor<T>(std::move(*this)); }

private:
    explicit OwnedTaskOf(std::shared_ptr<State> state)
        : m_state(std::move(state)) {}

    // Destroys a waiting frame instead of resuming it.
    static void drop(std::coroutine_handle<promise_type> frame) {
        const std::shared_ptr<State> state = frame.promise().state();
        frame.destroy();
        state->dropped = true;
        owned_task_detail::finish(state);
    }

    // Waits for the task in a coroutine of its own, so that the awaited task
    // never holds the owned frame; resumes that frame only while its owner
    // lives and the awaited task was not itself dropped, and otherwise
    // destroys it.
    template <typename U>
    class Awaiter {
    public:
        Awaiter(QCoro::Task<U>&& task, std::shared_ptr<const owned_task_detail::OwnerLife> owner)
            : m_task(std::move(task))
            , m_owner(std::move(owner)) {}

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<promise_type> frame) {
            // The relay may resume or destroy this frame before it returns:
            // nothing here touches the awaiter after the call.
            relay(std::move(m_task), std::move(m_owner), this, frame);
        }
        U await_resume() {
            if (m_error)
                std::rethrow_exception(m_error);
            if constexpr (!std::is_void_v<U>)
                return std::move(*m_value);
        }

    private:
        using Slot = std::optional<std::conditional_t<std::is_void_v<U>, bool, U>>;

        static QCoro::Task<> relay(QCoro::Task<U> task,
                                   std::shared_ptr<const owned_task_detail::OwnerLife> owner,
                                   Awaiter* awaiter, std::coroutine_handle<promise_type> frame) {
            // The frame waits, untouched by anyone else, until this resumes or
            // destroys it, so the awaiter inside it stays valid until then.
            std::exception_ptr error;
            Slot value;
            bool awaitedDropped = false;
            try {
                if constexpr (std::is_void_v<U>) {
                    co_await task;
                } else {
                    value.emplace(co_await task);
                }
            } catch (const OwnedTaskDropped&) {
                awaitedDropped = true;
            } catch (...) {
                // Not swallowed: rethrown where the frame waits, or logged
                // below when the frame is dropped.
                error = std::current_exception();
            }
            if (!owner->alive() || awaitedDropped) {
                if (error)
                    owned_task_detail::logDropped(error);
                drop(frame);
                co_return;
            }
            awaiter->m_error = error;
            if constexpr (!std::is_void_v<U>) {
                if (value)
                    awaiter->m_value.emplace(std::move(*value));
            }
            frame.resume();
        }

        QCoro::Task<U> m_task;
        std::shared_ptr<const owned_task_detail::OwnerLife> m_owner;
        std::exception_ptr m_error;
        Slot m_value;
    };

    std::shared_ptr<State> m_state;
};

namespace owned_task_detail {

template <typename T>
QCoro::Task<T> waitFor(OwnedTaskOf<T> task) {
    if constexpr (std::is_void_v<T>)
        co_await task;
    else
        co_return co_await task;
}

} // namespace owned_task_detail
