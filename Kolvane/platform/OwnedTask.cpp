#include "platform/OwnedTask.h"

#include "platform/ErrorDescription.h"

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

void logUnobserved(const std::exception_ptr& error) {
    qCWarning(lcOwnedTask).noquote()
        << QStringLiteral("owned task ended with an error nobody awaited: %1").arg(textOf(error));
}

} // namespace

const char* OwnedTaskDropped::what() const noexcept {
    return "the owner of the awaited task went before it finished";
}

namespace owned_task_detail {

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
