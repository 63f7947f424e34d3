/*
 * Judges an address by its parsed parts alone, with no name lookup.
 */
#include "platform/WebAddress.h"

#include <QHostAddress>

bool hasUserInfo(const QUrl& url) {
    return !url.userInfo().isEmpty() || url.authority().contains(QLatin1Char('@'));
}

bool isSecureWebAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || hasUserInfo(url))
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
