/*
 * Hands out one-use secrets tied to an account and tidies transcript text. mintSession files a
 * secret with its account and expiry in a hash guarded by m_mutex, and consumeSecret takes it out
 * again; both read the time from the clock given to the constructor, while cleanUp touches no
 * shared state.
 */
#include "VoiceService.h"

#include "Secrets.h"

namespace localbackend {

VoiceService::VoiceService(std::function<QDateTime()> now, QString phrase)
    : m_now(std::move(now))
    , m_phrase(std::move(phrase)) {}

QJsonObject VoiceService::mintSession(const QString& userId) {
    const QString secret = Secrets::randomToken(24);
    const QDateTime expiry = m_now().addSecs(secretSeconds);
    {
        std::lock_guard lock(m_mutex);
        // Expired secrets go as new ones come.
        const QDateTime now = m_now();
        for (auto it = m_secrets.begin(); it != m_secrets.end();)
            it = it->expiry <= now ? m_secrets.erase(it) : std::next(it);
        m_secrets.insert(secret, {userId, expiry});
    }
    return {{QStringLiteral("clientSecret"), secret},
            {QStringLiteral("expiresAt"), expiry.toSecsSinceEpoch()}};
}

std::optional<QString> VoiceService::consumeSecret(const QString& secret) {
    std::lock_guard lock(m_mutex);
    // One session per secret: taken out whether or not it is still good.
    const auto it = m_secrets.find(secret);
    if (it == m_secrets.end())
        return std::nullopt;
    const Minted minted = *it;
    m_secrets.erase(it);
    // The expiry instant itself is already too late: a secret minted at second 0 works at 59 but
    // not at 60, the same limit as the sweep in mintSession.
    if (m_now() >= minted.expiry)
        return std::nullopt;
    return minted.userId;
}

QString VoiceService::cleanUp(const QString& text) {
    QString cleaned = text.trimmed();
    if (cleaned.isEmpty())
        return cleaned;
    cleaned[0] = cleaned[0].toUpper();
    const QChar last = cleaned.back();
    if (last != QLatin1Char('.') && last != QLatin1Char('!') && last != QLatin1Char('?'))
        cleaned += QLatin1Char('.');
    return cleaned;
}

} // namespace localbackend
