#include "platform/OwnedTask.h"

#include "platform/ErrorDescription.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOwnedTask, "com.kolvane.app.OwnedTask")

namespace {

QString textOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return describe(caught);
    } catch (...) {
        return QStringLiteral("an error that is not a std::exception");
    }
}

// The lives of this thread's owners that have tasks, by owner. An entry
// stays while a task holds it; a dead owner's stale entry is replaced when
// another object takes its address.
struct Lives {
    QHash<const QObject*, std::weak_ptr<owned_task_detail::OwnerLife>> byOwner;
    ~Lives() { gone = true; }
    static thread_local bool gone;
};
thread_local bool Lives::gone = false;

Lives& lives() {
    thread_local Lives registry;
    return registry;
}

void logUnobserved(const std::exception_ptr& error) {
    qCWarning(lcOwnedTask).noquote()
        << QStringLiteral("owned task ended with an error nobody awaited: %1").arg(textOf(error));
}

} // namespace

void dropOwnedTasks(QObject* owner) {
    owned_task_detail::OwnerLife::end(owner);
}

const char* OwnedTaskDropped::what() const noexcept {
    return "the owner of the awaited task went before it finished";
}

namespace owned_task_detail {

std::shared_ptr<const OwnerLife> OwnerLife::of(QObject* owner) {
    std::weak_ptr<OwnerLife>& entry = lives().byOwner[owner];
    std::shared_ptr<OwnerLife> life = entry.lock();
    if (!life || life->m_object != owner) {
        life = std::make_shared<OwnerLife>(owner);
        entry = life;
    }
    return life;
}

void OwnerLife::end(QObject* owner) {
    std::shared_ptr<OwnerLife> life = std::const_pointer_cast<OwnerLife>(of(owner));
    life->m_ended = true;
    // The mark holds for tasks the rest of the destructor might start, until
    // the owner is gone.
    QObject::connect(owner, &QObject::destroyed, owner, [life] {});
}

OwnerLife::~OwnerLife() {
    if (Lives::gone)
        return;
    Lives& registry = lives();
    const auto found = registry.byOwner.constFind(m_key);
    if (found != registry.byOwner.constEnd() && found->expired())
        registry.byOwner.erase(found);
}

void release(State& state) {
    if (state.finished) {
        if (state.error && !state.observed)
            logUnobserved(state.error);
        return;
    }
    // A coroutine that awaited this task went with it: never resume it.
    state.awaiting = nullptr;
    state.abandoned = true;
}

void finish(const std::shared_ptr<State>& state) {
    state->finished = true;
    if (state->error && state->abandoned)
        logUnobserved(state->error);
    if (const std::coroutine_handle<> awaiting = std::exchange(state->awaiting, nullptr))
        awaiting.resume();
}

void logDropped(const std::exception_ptr& error) {
    qCInfo(lcOwnedTask).noquote()
        << QStringLiteral("owned task dropped after its owner went; it had failed: %1")
               .arg(textOf(error));
}

} // namespace owned_task_detail
