#include "VoiceService.h"

#include "Secrets.h"

namespace localbackend {

VoiceService::VoiceService(std::function<QDateTime()> now, QString phrase)
    : m_now(std::move(now))
    , m_phrase(std::move(phrase)) {}

QJsonObject VoiceService::mintSession() {
    const QString secret = Secrets::randomToken(24);
    const QDateTime expiry = m_now().addSecs(secretSeconds);
    {
        std::lock_guard lock(m_mutex);
        // Expired secrets go as new ones come.
        const QDateTime now = m_now();
        for (auto it = m_secrets.begin(); it != m_secrets.end();)
            it = it.value() <= now ? m_secrets.erase(it) : std::next(it);
        m_secrets.insert(secret, expiry);
    }
    return {{QStringLiteral("clientSecret"), secret},
            {QStringLiteral("expiresAt"), expiry.toSecsSinceEpoch()}};
}

bool VoiceService::acceptsSecret(const QString& secret) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_secrets.constFind(secret);
    return it != m_secrets.constEnd() && m_now() < it.value();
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
