#include "net/Endpoint.h"

#include <QUrl>

std::optional<QString> EndpointRequest::pathSegment(const QString& id) {
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}
