#include "auth/AuthScreens.h"

#include "auth/MagicLinkSentModel.h"

AuthScreens::AuthScreens(AuthCoordinator* auth, const Clock* clock)
    : m_auth(auth)
    , m_clock(clock) {}

std::unique_ptr<MagicLinkSentModel> AuthScreens::magicLinkSent(QString email) const {
    return std::make_unique<MagicLinkSentModel>(m_auth, m_clock, std::move(email));
}
