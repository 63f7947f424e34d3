/*
 * Handles the two answers to the reminders question, both of which end in onContinue. Once the
 * permission request starts, m_requestInFlight stays set, so later taps on either button are
 * ignored and the funnel continues once.
 */
#include "onboarding/NotificationsRationaleModel.h"

#include "platform/Haptics.h"
#include "reminders/NotificationAuthorizationStore.h"

NotificationsRationaleModel::NotificationsRationaleModel(
    NotificationAuthorizationStore& authorization, Reconcile reconcile,
    std::function<void()> onContinue, QObject* parent)
    : QObject(parent)
    , m_authorization(authorization)
    , m_reconcile(std::move(reconcile))
    , m_onContinue(std::move(onContinue)) {}

OwnedTask NotificationsRationaleModel::turnOnReminders() {
    if (m_requestInFlight)
        co_return;
    m_requestInFlight = true;
    emit requestInFlightChanged();
    // A refusal skips the scheduling but still continues.
    const bool granted = co_await m_authorization.requestAuthorization();
    if (granted && m_reconcile)
        co_await m_reconcile();
    Haptics::notification(granted ? HapticNotificationType::success
                                  : HapticNotificationType::warning);
    if (m_onContinue)
        m_onContinue();
}

void NotificationsRationaleModel::notNow() {
    // The pending request will continue the funnel itself.
    if (m_requestInFlight)
        return;
    Haptics::impact(HapticImpactStyle::medium);
    if (m_onContinue)
        m_onContinue();
}
