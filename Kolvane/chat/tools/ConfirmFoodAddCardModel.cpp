/*
 * Shows a visibility change before the updater has answered and restores the old value on a
 * refusal. `toggle` flips the flag and marks the model busy, then `run` waits for the answer; no
 * second change can start meanwhile, so the remembered old value is still the right one to
 * restore.
 */
#include "chat/tools/ConfirmFoodAddCardModel.h"

ConfirmFoodAddCardModel::ConfirmFoodAddCardModel(std::optional<bool> overrideIsPublic,
                                                 std::optional<bool> payloadIsPublic,
                                                 QObject* parent)
    : QObject(parent)
    , m_isPublic(overrideIsPublic.value_or(payloadIsPublic.value_or(false))) {}

void ConfirmFoodAddCardModel::toggle(const Updater& updater) {
    if (!updater || m_busy)
        return;
    const bool oldValue = m_isPublic;
    m_isPublic = !oldValue;
    m_busy = true;
    emit changed();
    run(updater, m_isPublic, oldValue);
}

// The updater is taken by value so that the coroutine frame owns it while suspended; the reference
// given to `toggle` may be gone by then.
OwnedTask ConfirmFoodAddCardModel::run(Updater updater, bool newValue, bool oldValue) {
    // The update runs to its end even when the card goes; only its answer is
    // then dropped.
    QCoro::Task<bool> update = updater(newValue);
    const bool accepted = co_await std::move(update);
    m_busy = false;
    if (!accepted)
        m_isPublic = oldValue;
    emit changed();
}
