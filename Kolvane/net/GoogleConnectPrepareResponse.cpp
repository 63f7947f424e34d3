#include "net/GoogleConnectPrepareResponse.h"

std::optional<QUrl> GoogleConnectPrepareResponse::consentURL() const {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty())
        return std::nullopt;
    return parsed;
}
