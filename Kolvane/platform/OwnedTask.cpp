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

// Kept out of the class: GCC 12 builds the frame of a coroutine that takes
// its own enclosing class by value while that class is still incomplete.
QCoro::Task<> waitFor(OwnedTask task) {
    co_await task;
}

} // namespace

OwnedTask::operator QCoro::Task<>() && {
    return waitFor(std::move(*this));
}

OwnedTask::~OwnedTask() {
    if (!m_state)
        return;
    if (m_state->finished) {
        if (m_state->error && !m_state->observed)
            logUnobserved(m_state->error);
        return;
    }
    // A coroutine that awaited this task went with it: never resume it.
    m_state->awaiting = nullptr;
    m_state->abandoned = true;
}

void OwnedTask::finish(const std::shared_ptr<State>& state) {
    state->finished = true;
    if (state->error && state->abandoned)
        logUnobserved(state->error);
    if (const std::coroutine_handle<> awaiting = std::exchange(state->awaiting, nullptr))
        awaiting.resume();
}

void OwnedTask::logUnobserved(const std::exception_ptr& error) {
    qCWarning(lcOwnedTask).noquote()
        << QStringLiteral("owned task ended with an error nobody awaited: %1").arg(textOf(error));
}

void OwnedTask::logDropped(const std::exception_ptr& error) {
    qCInfo(lcOwnedTask).noquote()
        << QStringLiteral("owned task dropped after its owner went; it had failed: %1")
               .arg(textOf(error));
}
