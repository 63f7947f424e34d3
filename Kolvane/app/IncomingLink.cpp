/*
 * Recognises magic links and extracts their token: magicLinkToken() checks the form of the link,
 * then leaves the query lookup to queryItemValue().
 */
#include "app/IncomingLink.h"

#include <QUrlQuery>

std::optional<QString> IncomingLink::queryItemValue(const QUrl& url, const QString& name) {
    if (!url.hasQuery())
        return std::nullopt;
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> IncomingLink::magicLinkToken(const QUrl& url, const QUrl& webOrigin) {
    if (!url.isValid())
        return std::nullopt;
    // Without the empty-host test, an unset web origin would equal the host of a URL that has
    // none.
    const bool webLink = url.scheme() == QLatin1String("https") && !webOrigin.host().isEmpty() &&
                         url.host() == webOrigin.host() &&
                         url.path() == QLatin1String("/magic-link");
    // In the custom form "magic-link" is the host, and the path is not compared.
    const bool customLink =
        url.scheme() == QLatin1String("kolvane") && url.host() == QLatin1String("magic-link");
    if (!webLink && !customLink)
        return std::nullopt;
    std::optional<QString> token = queryItemValue(url, QStringLiteral("token"));
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}
