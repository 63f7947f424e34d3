/*
 * Passes on the backend's address only after a strict parse and the web-address check.
 */
#include "net/GoogleConnectPrepareResponse.h"

#include "platform/WebAddress.h"

std::optional<QUrl> GoogleConnectPrepareResponse::consentURL() const {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!isSecureWebAddress(parsed))
        return std::nullopt;
    return parsed;
}
